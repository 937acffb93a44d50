// Draw packets as the engine reads them: the header's fields and the vertices its absence bits
// describe.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/chip/chip_control.h"

namespace chip {

// Each vertex starts with four words, then one more for each colour whose absence bit (2 or 3) is
// clear, then two for each two-bit field (bits 5:4, 7:6) that is not 3; e.g. a low byte of 0x00
// gives 4 + 1 + 1 + 2 + 2 = 10 words, and 0xFC gives 4.
unsigned draw_vertex_words(std::uint32_t header) {
    unsigned words = 4;
    if (!(header & 0x04)) ++words;
    if (!(header & 0x08)) ++words;
    if (((header >> 4) & 3) != 3) words += 2;
    if (((header >> 6) & 3) != 3) words += 2;
    return words;
}

DrawPacket draw_packet(const Command& c) {
    DrawPacket p{};
    p.header = c.word;
    p.primitive = (c.word >> 25) & 3;
    p.continued = (c.word & 0x01000000) != 0;
    p.count = (c.word >> 16) & 0xFF;
    p.absence = c.word & 0xFF;
    p.words = draw_vertex_words(c.word);
    // Cuts the operands into whole vertices of p.words each, so a shorter trailing remainder is
    // left out; the count field is not checked against it.
    for (std::size_t i = 0; i + p.words <= c.args.size(); i += p.words)
        p.vertices.emplace_back(c.args.begin() + static_cast<std::ptrdiff_t>(i),
                                c.args.begin() + static_cast<std::ptrdiff_t>(i + p.words));
    return p;
}

std::vector<DrawPacket> draw_packets() {
    std::vector<DrawPacket> out;
    // Keeps only Draw commands, in the order commands() returns them.
    for (const Command& c : commands())
        if (c.kind == CmdKind::Draw) out.push_back(draw_packet(c));
    return out;
}

std::string describe(const DrawPacket& p) {
    static const char* const kPrimitive[] = {"list", "strip", "fan", "primitive 3"};
    char line[160];
    std::snprintf(line, sizeof line, "draw %08X  %s%s, %u vertices of %u words\n", p.header, kPrimitive[p.primitive],
                  p.continued ? " continued" : "", p.count, p.words);
    std::string out = line;
    for (const std::vector<std::uint32_t>& v : p.vertices) {
        float xyzw[4];
        // p.words is never below four, so every vertex holds these four floats.
        std::memcpy(xyzw, v.data(), sizeof xyzw);
        std::snprintf(line, sizeof line, "    (%g, %g, %g) w %g", xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
        out += line;
        std::size_t i = 4;
        // Diffuse comes before specular, and i moves on only for a colour that is present.
        for (std::uint32_t absent_bit : {0x04u, 0x08u}) {  // the colours the header says are there
            if (p.absence & absent_bit || i >= v.size()) continue;
            std::snprintf(line, sizeof line, " %s %08X", absent_bit == 0x04 ? "diffuse" : "specular", v[i++]);
            out += line;
        }
        for (; i + 1 < v.size(); i += 2) {  // coordinate pairs
            float uv[2];
            std::memcpy(uv, &v[i], sizeof uv);
            std::snprintf(line, sizeof line, " uv (%g, %g)", uv[0], uv[1]);
            out += line;
        }
        out += '\n';
    }
    return out;
}

}  // namespace chip
