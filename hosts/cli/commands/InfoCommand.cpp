#include "cli/commands/InfoCommand.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <sstream>
#include <utility>

#include "cli/effect/EffectParams.h"

namespace zm::cli {

namespace {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

void PrintInfo(const Description& info, std::ostream& out) {
    const Registration& r = info.registration;
    out << r.name << "  (match name " << r.matchName << ", category " << r.category << ")\n"
        << "  module       " << info.module->path() << "\n"
        << "  entry point  " << r.entryPointName << ", kind '" << FourCC(r.kind) << "', host API "
        << r.apiVersion << "." << r.apiSubVersion << ", reserved info " << r.reservedInfo
        << ", support URL \"" << r.supportUrl << "\"\n"
        << "  version      " << VersionText(info.version) << " " << StageName(info.version.stage) << " build "
        << info.version.build << "  (my_version " << HexText(info.version.packed) << ")\n"
        << "  out_flags    " << HexText(info.declared.outFlags) << "  "
        << Joined(OutFlagNames(info.declared.outFlags), " ") << "\n"
        << "  out_flags2   " << HexText(info.declared.outFlags2) << "  "
        << Joined(OutFlag2Names(info.declared.outFlags2), " ") << "\n\n";

    out << "About\n  ";
    for (char c : info.about) {
        if (c == '\r' || c == '\n') {
            out << "\n  ";
        } else {
            out << c;
        }
    }
    out << "\n\nParameters\n";
    const auto row = [&out](const std::vector<std::pair<int, std::string>>& cells) {
        std::ostringstream line;
        line << std::left << " ";
        for (const auto& [width, text] : cells) line << " " << std::setw(width) << text;
        std::string text = line.str();
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
    };
    row({{5, "index"},
         {7, "disk id"},
         {13, "type"},
         {15, "name"},
         {6, "flags"},
         {17, "option"},
         {9, "default"},
         {0, "values"}});
    for (const EffectParam& p : DescribeParams(info.params)) {
        const PF_ParamDef& def = p.definition.def;
        row({{5, std::to_string(p.index)},
             {7, std::to_string(def.uu.id)},
             {13, TypeName(def.param_type)},
             {15, p.definition.name},
             {6, HexText(def.flags)},
             {17, Settable(p) ? "--" + p.flag : ""},
             {9, DefaultText(p)},
             {0, AllowedText(p)}});
    }
}

void PrintInfoJson(const Description& info, std::ostream& out) {
    const Registration& r = info.registration;
    const EffectVersion& v = info.version;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::array();
    for (const EffectParam& p : DescribeParams(info.params)) {
        const PF_ParamDef& def = p.definition.def;
        nlohmann::ordered_json param = {{"index", p.index},
                                        {"diskId", def.uu.id},
                                        {"type", TypeName(def.param_type)},
                                        {"name", p.definition.name},
                                        {"flags", def.flags}};
        if (Settable(p)) {
            param["option"] = "--" + p.flag;
            param["default"] = DefaultText(p);
            param["values"] = AllowedText(p);
        }
        parameters.push_back(std::move(param));
    }
    const nlohmann::ordered_json json = {
        {"module", info.module->path()},
        {"registration",
         {{"name", r.name},
          {"matchName", r.matchName},
          {"category", r.category},
          {"entryPoint", r.entryPointName},
          {"kind", FourCC(r.kind)},
          {"apiVersion", r.apiVersion},
          {"apiSubVersion", r.apiSubVersion},
          {"reservedInfo", r.reservedInfo},
          {"supportUrl", r.supportUrl}}},
        {"about", info.about},
        {"version",
         {{"packed", v.packed}, {"text", VersionText(v)}, {"stage", StageName(v.stage)}, {"build", v.build}}},
        {"outFlags", info.declared.outFlags},
        {"outFlags2", info.declared.outFlags2},
        {"outFlagsNames", OutFlagNames(info.declared.outFlags)},
        {"outFlags2Names", OutFlag2Names(info.declared.outFlags2)},
        {"parameters", parameters}};
    // Text from the module need not be UTF-8: invalid bytes are replaced rather than refused.
    out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace zm::cli
