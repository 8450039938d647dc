#include "cli/InfoCommand.h"

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <utility>

#include "cli/EffectParams.h"

namespace zm::cli {

namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string FourCC(A_long kind) {
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) code += static_cast<char>((kind >> shift) & 0xFF);
    return code;
}

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string VersionText(const EffectVersion& v) {
    return std::to_string(v.version) + "." + std::to_string(v.subVersion) + "." +
           std::to_string(v.fixLevel);
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

void PrintInfo(const EffectInfo& info, std::ostream& out) {
    const Registration& r = info.registration;
    out << r.name << "  (match name " << r.matchName << ", category " << r.category << ")\n"
        << "  module       " << info.modulePath << "\n"
        << "  entry point  " << r.entryPointName << ", kind '" << FourCC(r.kind) << "', host API "
        << r.apiVersion << "." << r.apiSubVersion << ", reserved info " << r.reservedInfo
        << ", support URL \"" << r.supportUrl << "\"\n"
        << "  version      " << VersionText(info.version) << " " << StageName(info.version.stage)
        << " build " << info.version.build << "  (my_version " << Hex(info.version.packed) << ")\n"
        << "  out_flags    " << Hex(info.outFlags) << "\n"
        << "  out_flags2   " << Hex(info.outFlags2) << "  "
        << Joined(OutFlag2Names(info.outFlags2), " ") << "\n\n";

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
    row({{5, "index"}, {7, "disk id"}, {13, "type"}, {15, "name"}, {6, "flags"}, {17, "option"}, {9, "default"}, {0, "values"}});
    for (const EffectParam& p : DescribeParams(info.params)) {
        const PF_ParamDef& def = p.definition.def;
        row({{5, std::to_string(p.index)}, {7, std::to_string(def.uu.id)}, {13, TypeName(def.param_type)},
             {15, p.definition.name}, {6, Hex(def.flags)}, {17, Settable(p) ? "--" + p.flag : ""},
             {9, DefaultText(p)}, {0, AllowedText(p)}});
    }
}

void PrintInfoJson(const EffectInfo& info, std::ostream& out) {
    const Registration& r = info.registration;
    const EffectVersion& v = info.version;
    out << "{\n"
        << "  \"module\": " << Json(info.modulePath) << ",\n"
        << "  \"registration\": {\"name\": " << Json(r.name) << ", \"matchName\": "
        << Json(r.matchName) << ", \"category\": " << Json(r.category)
        << ", \"entryPoint\": " << Json(r.entryPointName) << ", \"kind\": " << Json(FourCC(r.kind))
        << ", \"apiVersion\": " << r.apiVersion << ", \"apiSubVersion\": " << r.apiSubVersion
        << ", \"reservedInfo\": " << r.reservedInfo << ", \"supportUrl\": " << Json(r.supportUrl)
        << "},\n"
        << "  \"about\": " << Json(info.about) << ",\n"
        << "  \"version\": {\"packed\": " << v.packed << ", \"text\": " << Json(VersionText(v))
        << ", \"stage\": " << Json(StageName(v.stage)) << ", \"build\": " << v.build << "},\n"
        << "  \"outFlags\": " << info.outFlags << ",\n"
        << "  \"outFlags2\": " << info.outFlags2 << ",\n"
        << "  \"outFlags2Names\": [";
    const std::vector<std::string> names = OutFlag2Names(info.outFlags2);
    for (size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << Json(names[i]);
    out << "],\n  \"parameters\": [";
    const std::vector<EffectParam> params = DescribeParams(info.params);
    for (size_t i = 0; i < params.size(); ++i) {
        const EffectParam& p = params[i];
        const PF_ParamDef& def = p.definition.def;
        out << (i ? "," : "") << "\n    {\"index\": " << p.index << ", \"diskId\": " << def.uu.id
            << ", \"type\": " << Json(TypeName(def.param_type)) << ", \"name\": "
            << Json(p.definition.name) << ", \"flags\": " << def.flags;
        if (Settable(p)) {
            out << ", \"option\": " << Json("--" + p.flag) << ", \"default\": "
                << Json(DefaultText(p)) << ", \"values\": " << Json(AllowedText(p));
        }
        out << "}";
    }
    out << "\n  ]\n}\n";
}

}  // namespace zm::cli
