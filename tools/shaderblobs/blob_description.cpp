// Line-oriented program descriptions: one directive per line, '#' starts a comment.
//   program <symbol> <identity> <vertex|pixel|geometry|hull|domain|compute>
//   cbuffer <name> <bytes> [tbuffer]
//   var <name> <offset> <bytes> [elements]
//   bind <name> <cbuffer|tbuffer|texture|sampler|uav> <point> [dimension]
//   input|output <semantic> <index> <register> <mask> [sv=<n>] [type=<n>]
//   threads <x> <y> <z>
//   end
#include "tools/shaderblobs/blob_description.h"

#include <cstdio>
#include <sstream>

namespace qhtools {
namespace {

bool ToU32(const std::string& s, uint32_t& v) {
    try {
        size_t used = 0;
        const unsigned long x = std::stoul(s, &used, 0);
        if (used != s.size() || x > 0xFFFFFFFFul)
            return false;
        v = uint32_t(x);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ParseBlobDescriptions(const std::string& text, std::vector<S_BLOB_PROGRAM>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    S_BLOB_PROGRAM* current = nullptr;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.empty())
            continue;
        const std::string& d = w[0];
        if (d == "program") {
            if (current)
                return fail("program inside program");
            if (w.size() != 4)
                return fail("program <symbol> <identity> <stage>");
            static const char* stages[] = {"pixel", "vertex", "geometry", "hull", "domain", "compute"};
            uint32_t type = 6;
            for (uint32_t i = 0; i < 6; ++i)
                if (w[3] == stages[i])
                    type = i;
            if (type == 6)
                return fail("unknown stage " + w[3]);
            out.push_back({});
            current = &out.back();
            current->symbol = w[1];
            current->shader.identity = w[2];
            current->shader.programType = type;
            continue;
        }
        if (!current)
            return fail("directive outside a program");
        plat::sbc::S_SHADER_INTERFACE& s = current->shader;
        if (d == "end") {
            current = nullptr;
        } else if (d == "cbuffer") {
            plat::sbc::S_CONSTANT_BUFFER cb;
            if (w.size() < 3 || !ToU32(w[2], cb.size))
                return fail("cbuffer <name> <bytes> [tbuffer]");
            cb.name = w[1];
            cb.type = w.size() > 3 && w[3] == "tbuffer" ? plat::sbc::E_CB_TBUFFER : plat::sbc::E_CB_CBUFFER;
            s.constantBuffers.push_back(cb);
        } else if (d == "var") {
            plat::sbc::S_VARIABLE v;
            uint32_t elements = 0;
            if (s.constantBuffers.empty() || w.size() < 4 || !ToU32(w[2], v.startOffset) ||
                !ToU32(w[3], v.size) || (w.size() > 4 && !ToU32(w[4], elements)))
                return fail("var <name> <offset> <bytes> [elements] after a cbuffer");
            v.name = w[1];
            v.elements = uint16_t(elements);
            v.typeClass = 1; // vector
            v.type = 3;      // float
            v.columns = uint16_t(v.size >= 16 ? 4 : (v.size + 3) / 4);
            if (v.startOffset + v.size > s.constantBuffers.back().size)
                return fail("variable outside its buffer");
            s.constantBuffers.back().variables.push_back(v);
        } else if (d == "bind") {
            plat::sbc::S_BINDING b;
            static const char* kinds[] = {"cbuffer", "tbuffer", "texture", "sampler", "uav"};
            uint32_t kind = 5;
            for (uint32_t i = 0; i < 5; ++i)
                if (w.size() > 2 && w[2] == kinds[i])
                    kind = i;
            if (w.size() < 4 || kind == 5 || !ToU32(w[3], b.bindPoint) ||
                (w.size() > 4 && !ToU32(w[4], b.dimension)))
                return fail("bind <name> <kind> <point> [dimension]");
            b.name = w[1];
            b.type = kind;
            b.returnType = kind == 2 || kind == 4 ? 5 : 0; // float results for textures
            s.bindings.push_back(b);
        } else if (d == "input" || d == "output") {
            plat::sbc::S_SIGNATURE_ELEMENT e;
            uint32_t mask = 0;
            if (w.size() < 5 || !ToU32(w[2], e.semanticIndex) || !ToU32(w[3], e.registerIndex) ||
                !ToU32(w[4], mask) || mask > 0xF)
                return fail(d + " <semantic> <index> <register> <mask> [sv=n] [type=n]");
            e.semanticName = w[1];
            e.mask = uint8_t(mask);
            e.readWriteMask = d == "input" ? uint8_t(mask) : uint8_t(~mask & 0xF);
            e.componentType = 3;
            for (size_t i = 5; i < w.size(); ++i) {
                uint32_t v = 0;
                if (w[i].rfind("sv=", 0) == 0 && ToU32(w[i].substr(3), v))
                    e.systemValueType = v;
                else if (w[i].rfind("type=", 0) == 0 && ToU32(w[i].substr(5), v))
                    e.componentType = v;
                else
                    return fail("unknown option " + w[i]);
            }
            (d == "input" ? s.inputs : s.outputs).push_back(e);
        } else if (d == "threads") {
            if (w.size() != 4 || !ToU32(w[1], s.threadGroup[0]) || !ToU32(w[2], s.threadGroup[1]) ||
                !ToU32(w[3], s.threadGroup[2]))
                return fail("threads <x> <y> <z>");
        } else {
            return fail("unknown directive " + d);
        }
    }
    if (current)
        return fail("missing end");
    return true;
}

std::string WriteBlobSource(const std::vector<S_BLOB_PROGRAM>& programs) {
    std::string out = "// Generated by qh_shaderblobs from the built-in program descriptions. Do not edit.\n"
                      "#include <cstddef>\n#include <cstdint>\n\nnamespace qhgl::blobs {\n";
    for (const S_BLOB_PROGRAM& p : programs) {
        const std::vector<uint8_t> bytes = plat::sbc::WriteContainer(p.shader);
        out += "\nextern const uint8_t " + p.symbol + "[];\nextern const size_t " + p.symbol + "Size;\n";
        out += "alignas(4) const uint8_t " + p.symbol + "[] = {";
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % 16 == 0)
                out += "\n   ";
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02x,", bytes[i]);
            out += hex;
        }
        out += "\n};\nconst size_t " + p.symbol + "Size = " + std::to_string(bytes.size()) + ";\n";
    }
    out += "\n} // namespace qhgl::blobs\n";
    return out;
}

} // namespace qhtools
