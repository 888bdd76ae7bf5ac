/*
 * Builds the texts that the differential tests convert. Four generators turn a caller's random
 * engine and a size into a text of exactly that size; the families below them call these with
 * engines of fixed seeds, or lay out tags by plain arithmetic, and return labelled texts. An
 * engine's state runs on from one text to the next within a family, so adding, dropping or
 * reordering a call changes the texts drawn after it.
 */
#include "testing/generated_inputs.h"

#include "runtime/output.h"

namespace br2nl::testing {

using namespace std::string_literals;

namespace {

// What stands between the runs of runs_and_breaks(): every prefix of both
// tags, near misses, and NUL bytes alone and inside tags.
const std::string kBreaks[] = {"<br>", "<BR>",  "<",     "<b",  "<br",  "<B",      "<BR", "<Br>",    "<bR>",
                               "<p>",  "<br >", "<<br>", "\0"s, "<\0"s, "<b\0r>"s, "\n",  "\xff<br>"};

// Each piece is drawn with the same chance, and neighbours can join: "<b" followed by "r>" makes a
// whole tag that no single entry holds. The s suffix keeps a NUL and what follows it; without it
// the string would end there.
const std::string kPieces[] = {"<br>",  "<BR>", "<",   "<b",   "<br",     "<B", "<BR",      "<Br>",  "<bR>",
                               "<<br>", "r>",   "\0"s, "<\0"s, "<b\0r>"s, "\n", "\xff<BR>", "plain", "x"};

}  // namespace

std::string runs_and_breaks(std::mt19937& rng, std::size_t size) {
    std::geometric_distribution<std::size_t> short_run(0.2);
    std::uniform_int_distribution<std::size_t> long_run(0, 9000);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBreaks) - 1);
    std::string s;
    while (s.size() < size) {
        // Seven runs in eight are short, four bytes on average; the eighth is anything from none
        // to 9000 bytes, long enough to cross a whole 8192-byte read.
        const std::size_t run = rng() % 8 ? short_run(rng) : long_run(rng);
        for (std::size_t i = 0; i < run; ++i) s += static_cast<char>('a' + i % 26);
        s += kBreaks[pick(rng)];
    }
    // The last run or break usually overshoots, so the cut may leave the text ending in part of a
    // tag.
    s.resize(size);
    return s;
}

std::string tag_bytes(std::mt19937& rng, std::size_t size) {
    static const std::string kAlphabet = "<brBR>\n\0x"s;
    std::string s(size, '\0');
    for (char& c : s) c = kAlphabet[rng() % kAlphabet.size()];
    return s;
}

std::string any_bytes(std::mt19937& rng, std::size_t size) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

std::string pieces(std::mt19937& rng, std::size_t size) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string s;
    while (s.size() < size) s += kPieces[pick(rng)];
    s.resize(size);
    return s;
}

std::vector<LabelledInput> generated_inputs() {
    const struct {
        const char* name;
        std::string (*generate)(std::mt19937&, std::size_t);
    } kGenerators[] = {{"runs and breaks", runs_and_breaks}, {"tag bytes", tag_bytes}, {"any bytes", any_bytes}};
    // Sizes lie up to three bytes either side of 8192 and 16384, so a four-byte tag can be cut at
    // each of its places.
    const std::size_t kSizes[] = {1,    2,    3,    4,    5,     6,     7,     8,     31,    255,   8189,  8190, 8191,
                                  8192, 8193, 8194, 8195, 16381, 16382, 16383, 16384, 16385, 16386, 16387, 50000};
    std::vector<LabelledInput> inputs;
    for (const auto& generator : kGenerators) {
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 rng(seed);
            for (std::size_t size : kSizes)
                inputs.push_back(
                    {std::string(generator.name) + ", seed " + std::to_string(seed), generator.generate(rng, size)});
        }
    }
    return inputs;
}

std::vector<LabelledInput> every_length_up_to_200() {
    std::mt19937 rng(1);
    std::vector<LabelledInput> inputs;
    for (std::size_t length = 0; length <= 200; ++length)
        for (int variant = 0; variant < 3; ++variant)
            inputs.push_back({"variant " + std::to_string(variant), pieces(rng, length)});
    return inputs;
}

std::vector<LabelledInput> a_piece_at_every_offset() {
    std::vector<LabelledInput> inputs;
    for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<B"s, "<"s, "\0"s, "<b\0r>"s}) {
        for (std::size_t at = 0; at <= 200; ++at) {
            const std::string text = std::string(at, 'a') + piece;
            const std::string label = "at " + std::to_string(at);
            inputs.push_back({label, text});
            inputs.push_back({label + ", 70 bytes before the end", text + std::string(70, 'z')});
        }
    }
    return inputs;
}

std::vector<LabelledInput> tags_back_to_back() {
    // The gap grows by one each time, so tag starts are 4, 5, 6 and more bytes apart. The tail
    // then adds tags that touch, a doubled '<' and a partial tag cut short by a new one.
    std::string input;
    for (std::size_t gap = 0; gap < 70; ++gap) input += std::string(gap, '.') + (gap % 2 ? "<br>" : "<BR>");
    input += "<br><BR><br><<br>><BR<BR>";
    return {{"gaps of 0 to 69 bytes", input}};
}

std::vector<LabelledInput> tokens_straddling_every_boundary() {
    std::vector<LabelledInput> inputs;
    for (std::size_t boundary : {8192u, 16384u, 3u * 8192u}) {
        for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<Br>"s, "\0"s, "<b\0r>"s}) {
            // For boundary 8192 the starts run from 8187 to 8193: "<br>" at 8187 ends one byte
            // short of the boundary, at 8188 flush with it, from 8189 to 8191 across it.
            for (std::size_t start = boundary - 5; start <= boundary + 1; ++start) {
                std::string input(start, 'a');
                input += piece;
                input.append(100, 'z');
                // Once the text ends with the piece, once 100 plain bytes follow.
                for (std::size_t end : {start + piece.size(), input.size()})
                    inputs.push_back({"boundary " + std::to_string(boundary) + " start " + std::to_string(start),
                                      input.substr(0, end)});
            }
        }
    }
    return inputs;
}

std::vector<LabelledInput> tags_across_the_end_of_the_room_for_output() {
    std::vector<LabelledInput> inputs;
    for (const char* unit : {"<br>", "a<BR>", "ab<br>"}) {
        // Tags of the four-byte unit all start at the same remainder modulo 4; the offsets supply
        // the other three.
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string input(offset, 'x');
            while (input.size() < 3 * OUTPUT_BUFFER_SIZE) input += unit;
            inputs.push_back({std::string(unit) + " offset " + std::to_string(offset), input});
        }
    }
    return inputs;
}

std::vector<LabelledInput> nul_dense_text() {
    std::mt19937 rng(5);
    std::string utf16;
    for (const char c : pieces(rng, 3000)) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string mixed;
    for (int i = 0; i < 400; ++i) mixed += i % 3 ? "\0\0<br>\0"s : "<\0BR>\0<BR>"s;
    // Dropping the first byte puts the NULs at even places; the "<br>" added there is a real tag
    // after text whose tags are all split by NULs.
    return {{"UTF-16LE", utf16}, {"UTF-16LE from its second byte", utf16.substr(1) + "<br>"}, {"mixed", mixed}};
}

std::vector<LabelledInput> every_short_input() {
    static const std::string kAlphabet = "<brBR>\0x"s;
    std::vector<LabelledInput> inputs;
    for (std::size_t length = 0; length <= 4; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i) count *= kAlphabet.size();
        for (std::size_t n = 0; n < count; ++n) {
            std::string input;
            // Reads n as a number in base 8, the alphabet's size, lowest digit first: 2696 of
            // length 4 has the digits 0, 1, 2, 5 and gives "<br>". Length 0 has one number, the
            // empty text.
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= kAlphabet.size())
                input += kAlphabet[rest % kAlphabet.size()];
            inputs.push_back({"number " + std::to_string(n) + " of length " + std::to_string(length), input});
        }
    }
    return inputs;
}

std::vector<LabelledInput> many_megabytes() {
    std::mt19937 rng(11);
    std::vector<LabelledInput> inputs;
    inputs.push_back({"runs and breaks", runs_and_breaks(rng, 6u << 20)});
    inputs.push_back({"tag bytes", tag_bytes(rng, 6u << 20)});
    inputs.push_back({"pieces", pieces(rng, 6u << 20)});
    return inputs;
}

std::vector<LabelledInput> tags_just_before_the_output_fills() {
    std::vector<LabelledInput> inputs;
    // The room must be at least 36 bytes, or the unsigned start wraps round and the family is
    // empty.
    for (std::size_t k = OUTPUT_BUFFER_SIZE - 36; k < OUTPUT_BUFFER_SIZE; ++k)
        inputs.push_back({"tag at " + std::to_string(k), std::string(k, 'a') + "<br>" + std::string(100000, 'b')});
    return inputs;
}

}  // namespace br2nl::testing
