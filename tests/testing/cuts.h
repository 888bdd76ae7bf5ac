// Ways to cut a text into the pieces a stream converts: each way the
// sizes of the pieces, in order, which add up to the text's size.
#ifndef BR2NL_TESTS_CUTS_H
#define BR2NL_TESTS_CUTS_H

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace br2nl::testing {

using Cuts = std::vector<std::vector<std::size_t>>;

// A text of `size` bytes cut in two at every position, which puts every
// place of a tag at the cut, and into pieces of one to five bytes each,
// which put every short tag across two or more pieces.
inline Cuts cuts_in_two_and_small_pieces(std::size_t size) {
    Cuts all;
    for (std::size_t k = 0; k <= size; ++k) all.push_back({k, size - k});
    for (std::size_t piece = 1; piece <= 5; ++piece) {
        std::vector<std::size_t> sizes(size / piece, piece);
        if (size % piece) sizes.push_back(size % piece);
        all.push_back(sizes);
    }
    return all;
}

// `rounds` ways to cut a text of `size` bytes at random, into pieces from
// none to 64 KiB: each piece's bound is 3, `medium`, 4096 or 65536 bytes,
// drawn as likely each, and its size is drawn up to that bound.
inline Cuts random_cuts(std::size_t size, int rounds, std::size_t medium, std::mt19937& rng) {
    Cuts all;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::size_t> sizes;
        for (std::size_t left = size; left > 0;) {
            const std::size_t largest[] = {3, medium, 4096, 65536};
            const std::size_t piece = std::min(left, rng() % (largest[rng() % 4] + 1));
            sizes.push_back(piece);
            left -= piece;
        }
        all.push_back(sizes);
    }
    return all;
}

}  // namespace br2nl::testing

#endif
