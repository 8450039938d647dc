#include "cli/InfoCommand.h"

#include <cstdio>
#include <iomanip>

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
    out << std::left << "  " << std::setw(6) << "index" << std::setw(8) << "disk id"
        << std::setw(14) << "type" << std::setw(16) << "name" << std::setw(7) << "flags"
        << std::setw(18) << "option" << std::setw(10) << "default" << "values\n";
    for (const EffectParam& p : DescribeParams(info.params)) {
        const PF_ParamDef& def = p.definition.def;
        out << "  " << std::setw(6) << p.index << std::setw(8) << def.uu.id << std::setw(14)
            << TypeName(def.param_type) << std::setw(16) << p.definition.name << std::setw(7)
            << Hex(def.flags) << std::setw(18) << (Settable(p) ? "--" + p.flag : "")
            << std::setw(10) << DefaultText(p) << AllowedText(p) << "\n";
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
