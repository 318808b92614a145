// SPDX-License-Identifier: MIT
// MP3 at a constant bit rate, written straight through LAME, on every core.
//
// LAME alone spends about as long on an hour of sound as the whole export may take, at any
// of its settings; but Morse falls silent between words. The sound is cut into pieces in
// those silences, each piece is encoded as a stream of its own on a thread of its own, and
// the pieces are joined in order. A cut falls on a frame boundary, long enough after the
// last sound that nothing of it reaches the frames past the cut, and the frames a piece's
// encoder adds past its end (its delay and its padding, all silence) are left out: so every
// sample plays at the very frame it would have in one stream. Where no silence comes (a
// band's noise), the pieces continue one encoder in order instead.
//
// Inside a piece, a long silence is mostly not encoded at all: LAME hears its edges, and the
// whole frames between stand in the file as copies of one silent frame made at the start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace curso {

// The constant bit rate a quality (0..10) gives at a rate, in kbit/s: 0 is the leanest (32
// at 32 kHz and above, 16 below), 10 the richest.
int Mp3KilobitsFor(std::uint32_t rate, int quality);

class Mp3Stream {
public:
    // Whether long silences go through LAME (to compare the two) or are left out.
    enum class Silences { LeftOut, Encoded };

    // Writes to `fd` (left open). Nothing when LAME does not take the rate or bit rate.
    static std::unique_ptr<Mp3Stream> Open(int fd, std::uint32_t rate, int quality,
                                           const std::string& title,
                                           Silences silences = Silences::LeftOut);
    ~Mp3Stream(); // waits for the pieces under way; the file is left as it is
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Mono samples in -1..1. 0, or the errno of a failed write.
    int Write(const float* samples, std::size_t frames);
    // Encodes what is left and writes the end of the file. 0, or the errno of a failed write.
    int Finish();
    // Frames of silence written without LAME so far.
    std::uint64_t FramesLeftOut() const;

private:
    struct State;
    explicit Mp3Stream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace curso
