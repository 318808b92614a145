// SPDX-License-Identifier: MIT
#include "curso/Mp3Stream.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace curso {

namespace {

using Bytes = std::vector<unsigned char>;

// LAME's speed setting: 7 leaves out the slow search for the least audible noise, which
// a single tone does not need; its tones and gaps decode as exactly as at the best setting.
constexpr int LameAlgorithm = 7;

// The shortest piece, in samples.
constexpr std::size_t PieceSamples = 240000;

// MPEG-1 (32 kHz and above) carries 1152 samples a frame, MPEG-2 and 2.5 carry 576.
std::size_t FrameSamples(std::uint32_t rate) {
    return rate >= 32000 ? 1152 : 576;
}

// The length in bytes of the MPEG audio frame whose header starts at `p`, or 0.
std::size_t FrameBytes(const unsigned char* p, std::size_t available) {
    static constexpr std::array<int, 15> Mpeg1 = {0,   32,  40,  48,  56,  64,  80, 96,
                                                  112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 15> Mpeg2 = {0,  8,  16, 24,  32,  40,  48, 56,
                                                  64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<std::array<int, 3>, 4> Rates = {
        {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    const int kbps = version == 3 ? Mpeg1[bitrateIndex] : Mpeg2[bitrateIndex];
    const int rate = Rates[version][rateIndex];
    return static_cast<std::size_t>((version == 3 ? 144000 : 72000) * kbps / rate + padding);
}

// How much silence LAME must hear on each side of a stretch it is not given, so that none
// of the sound beside it reaches the frames there (its look-ahead, its overlapping
// transforms and its filter bank). Half of this was found to be enough at 11025 and 48000 Hz:
// the frames then decode as without the gap left out, at 48000 Hz to the byte.
std::size_t SilenceMargin(std::size_t frameSamples) {
    return std::max<std::size_t>(frameSamples, 1152);
}

// `frames` silent frames due after the encoder's frame `after`.
struct Skip {
    std::size_t after;
    std::size_t frames;
};

struct LameCloser {
    void operator()(lame_global_flags* l) const { lame_close(l); }
};
using Lame = std::unique_ptr<lame_global_flags, LameCloser>;

Lame NewLame(std::uint32_t rate, int kbps) {
    Lame l(lame_init());
    if (!l) return nullptr;
    const int r = static_cast<int>(rate);
    lame_set_in_samplerate(l.get(), r);
    lame_set_out_samplerate(l.get(), r);
    lame_set_num_channels(l.get(), 1);
    lame_set_mode(l.get(), MONO);
    lame_set_VBR(l.get(), vbr_off);
    lame_set_brate(l.get(), kbps);
    lame_set_quality(l.get(), LameAlgorithm);
    // Frames of silence are put in between LAME's own: no frame may borrow room from the
    // frames before it, or it would read one of those.
    lame_set_disable_reservoir(l.get(), 1);
    // The pieces are joined, so no piece may carry a header of its own.
    lame_set_bWriteVbrTag(l.get(), 0);
    lame_set_write_id3tag_automatic(l.get(), 0);
    return l;
}

int WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

// One stream of LAME, through one or more pieces in order.
struct Encoder {
    Lame lame;
    std::shared_ptr<const Bytes> silentFrame; // one frame of silence at these settings;
                                              // none: every silence is encoded
    std::shared_ptr<std::atomic<std::uint64_t>> framesLeftOut;
    std::size_t frameSamples = 0;
    std::size_t delay = 0;            // from a sample going in to its place in the frames out
    std::uint64_t fed = 0;            // samples given to LAME
    std::size_t lameFrames = 0;       // frames LAME has given
    std::size_t framesOut = 0;        // frames given in all, LAME's and silent ones
    Bytes partial;                    // the start of a frame LAME has not finished
    std::deque<Skip> skips;           // silences still to be put in between LAME's frames
    std::shared_future<Bytes> latest; // its piece under way, if any
};

// From a sample given to LAME to its place in the decoded frames: the encoder's own delay
// and the decoder's filter bank.
std::size_t DelayOf(lame_global_flags* lame) {
    constexpr int DecoderDelay = 529;
    return static_cast<std::size_t>(lame_get_encoder_delay(lame) + DecoderDelay);
}

// One frame of silence as LAME writes it at these settings, taken from the middle of a
// silence it encoded, where nothing of the stream's start or end reaches.
std::shared_ptr<const Bytes> SilentFrame(std::uint32_t rate, int kbps) {
    Lame lame = NewLame(rate, kbps);
    if (!lame || lame_init_params(lame.get()) < 0) return nullptr;
    const std::vector<float> silence(16 * FrameSamples(rate), 0.0f);
    Bytes out(silence.size() * 5 / 4 + 7200);
    const int made = lame_encode_buffer_ieee_float(lame.get(), silence.data(), nullptr,
                                                   static_cast<int>(silence.size()), out.data(),
                                                   static_cast<int>(out.size()));
    std::size_t at = 0;
    for (int n = 0; n < 8 && made > 0; ++n)
        at += FrameBytes(out.data() + at, static_cast<std::size_t>(made) - at);
    const std::size_t length =
        made > 0 ? FrameBytes(out.data() + at, static_cast<std::size_t>(made) - at) : 0;
    if (length == 0 || at + length > static_cast<std::size_t>(made)) return nullptr;
    return std::make_shared<const Bytes>(out.begin() + static_cast<std::ptrdiff_t>(at),
                                         out.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Puts in the silent frames due before LAME's frame number `next`.
void PutSkipsDue(Encoder& encoder, Bytes& out, std::size_t next) {
    while (!encoder.skips.empty() && encoder.skips.front().after <= next) {
        for (std::size_t n = 0; n < encoder.skips.front().frames; ++n)
            out.insert(out.end(), encoder.silentFrame->begin(), encoder.silentFrame->end());
        encoder.framesOut += encoder.skips.front().frames;
        *encoder.framesLeftOut += encoder.skips.front().frames;
        encoder.skips.pop_front();
    }
}

// Appends LAME's output to `out` frame by frame, with the silent frames that replace the
// silences left out in their places.
void TakeFrames(Encoder& encoder, const unsigned char* data, std::size_t size, Bytes& out) {
    encoder.partial.insert(encoder.partial.end(), data, data + size);
    std::size_t at = 0;
    const Bytes& p = encoder.partial;
    while (const std::size_t length = FrameBytes(p.data() + at, p.size() - at)) {
        if (at + length > p.size()) break;
        PutSkipsDue(encoder, out, encoder.lameFrames);
        out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(at),
                   p.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        ++encoder.lameFrames;
        ++encoder.framesOut;
    }
    encoder.partial.erase(encoder.partial.begin(),
                          encoder.partial.begin() + static_cast<std::ptrdiff_t>(at));
}

// Gives LAME `count` samples and takes the frames it makes.
void Feed(Encoder& encoder, const float* samples, std::size_t count, Bytes& buffer, Bytes& out) {
    constexpr std::size_t Block = 1 << 16;
    for (std::size_t at = 0; at < count; at += Block) {
        const int n = static_cast<int>(std::min(Block, count - at));
        const int made =
            lame_encode_buffer_ieee_float(encoder.lame.get(), samples + at, nullptr, n,
                                          buffer.data(), static_cast<int>(buffer.size()));
        if (made > 0) TakeFrames(encoder, buffer.data(), static_cast<std::size_t>(made), out);
    }
    encoder.fed += count;
}

// Encodes `samples` on `encoder` after its earlier piece. A piece that ends a stream is
// flushed; unless it is the last of the file, only `keepFrames` frames of its stream stay.
//
// Long silences inside the piece are not encoded: whole frames' worth of them are left out
// of what LAME hears and stand in the output as ready-made silent frames. Around each such
// gap LAME still hears enough silence that its frames next to the gap are silent too, so the
// sound on both sides decodes as it would have, one frame per frame left out later.
Bytes EncodePiece(Encoder& encoder, std::shared_future<Bytes> earlier,
                  const std::vector<float>& samples, bool endsStream, bool last,
                  std::size_t keepFrames) {
    if (earlier.valid()) earlier.wait();
    Bytes out;
    Bytes buffer((1 << 16) * 5 / 4 + 7200);
    const std::size_t frame = encoder.frameSamples;
    const std::size_t margin = SilenceMargin(frame);
    std::size_t from = 0; // first sample not yet given to LAME
    for (std::size_t i = 0; i < samples.size();) {
        if (samples[i] != 0.0f) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < samples.size() && samples[end] == 0.0f)
            ++end;
        if (encoder.silentFrame && end - i >= 2 * margin + frame) {
            const std::size_t gapStart = i + margin;
            const std::size_t frames = (end - margin - gapStart) / frame;
            Feed(encoder, samples.data() + from, gapStart - from, buffer, out);
            encoder.skips.push_back({(encoder.fed + encoder.delay) / frame, frames});
            from = gapStart + frames * frame;
        }
        i = end;
    }
    Feed(encoder, samples.data() + from, samples.size() - from, buffer, out);
    if (endsStream) {
        const int made =
            lame_encode_flush(encoder.lame.get(), buffer.data(), static_cast<int>(buffer.size()));
        if (made > 0) TakeFrames(encoder, buffer.data(), static_cast<std::size_t>(made), out);
        // A silence at the very end still counts, as the frames it stands for.
        PutSkipsDue(encoder, out, SIZE_MAX);
    }
    if (endsStream && !last) {
        // Only the stream's frames up to the cut stay: the rest is the encoder's delay and
        // padding, which the next stream covers.
        const std::size_t surplus =
            encoder.framesOut > keepFrames ? encoder.framesOut - keepFrames : 0;
        std::size_t drop = 0, at = out.size();
        std::vector<std::size_t> starts;
        for (std::size_t p = 0; p < out.size();) {
            starts.push_back(p);
            p += FrameBytes(out.data() + p, out.size() - p);
        }
        for (std::size_t n = 0; n < surplus && !starts.empty(); ++n, ++drop) {
            at = starts.back();
            starts.pop_back();
        }
        out.resize(at);
        encoder.framesOut -= drop;
    }
    return out;
}
} // namespace

int Mp3KilobitsFor(std::uint32_t rate, int quality) {
    static constexpr std::array<int, 11> Mpeg1 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192};
    static constexpr std::array<int, 11> Mpeg2 = {16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128};
    static constexpr std::array<int, 11> Mpeg25 = {16, 16, 24, 24, 32, 32, 40, 40, 48, 56, 64};
    const auto q = static_cast<std::size_t>(std::clamp(quality, 0, 10));
    return rate >= 32000 ? Mpeg1[q] : rate >= 16000 ? Mpeg2[q] : Mpeg25[q];
}

struct Mp3Stream::State {
    int fd = -1;
    std::uint32_t rate = 0;
    int kbps = 0;
    std::size_t frameSamples = 0;
    // A cut needs this much silence before it (the encoder's delay and the reach of its
    // filters, with room to spare) and after it (the next stream's start).
    std::size_t silenceBefore = 0, silenceAfter = 0;
    std::size_t pieceSamples = 0, longestPiece = 0;
    std::size_t inFlight = 0;
    Lame tags;

    std::shared_ptr<Encoder> encoder;
    std::uint64_t streamStart = 0; // sample where the encoder's stream starts
    std::uint64_t pieceStart = 0;  // sample where `piece` starts
    std::vector<float> piece;
    std::size_t zeroRun = 0; // silent samples at the end of what came so far
    std::deque<std::shared_future<Bytes>> pending;
    int error = 0;

    std::shared_ptr<const Bytes> silentFrame;
    std::shared_ptr<std::atomic<std::uint64_t>> framesLeftOut =
        std::make_shared<std::atomic<std::uint64_t>>(0);

    bool StartEncoder() {
        encoder = std::make_shared<Encoder>();
        encoder->lame = NewLame(rate, kbps);
        if (!encoder->lame || lame_init_params(encoder->lame.get()) < 0) return false;
        encoder->silentFrame = silentFrame;
        encoder->framesLeftOut = framesLeftOut;
        encoder->frameSamples = frameSamples;
        encoder->delay = DelayOf(encoder->lame.get());
        return true;
    }

    // The encoder's latest piece holds the encoder: let go of it once no piece follows.
    void LeaveEncoder() {
        if (encoder) encoder->latest = {};
    }

    void WriteOldest() {
        const Bytes bytes = pending.front().get();
        pending.pop_front();
        if (!error) error = WriteAll(fd, bytes.data(), bytes.size());
    }

    void Dispatch(std::vector<float> samples, bool endsStream, bool last) {
        const std::size_t keep =
            static_cast<std::size_t>(pieceStart + samples.size() - streamStart) / frameSamples;
        pieceStart += samples.size();
        std::shared_ptr<Encoder> e = encoder;
        std::shared_future<Bytes> earlier = e->latest;
        // The task's state outlives the task and is held by the next piece's task: what it
        // captured is let go of as soon as it has run, or a stream that never falls silent
        // (a band's noise) would keep every sample of it.
        e->latest =
            std::async(std::launch::async, [e, earlier, samples = std::move(samples), endsStream,
                                            last, keep]() mutable {
                const std::vector<float> mine = std::move(samples);
                const std::shared_ptr<Encoder> stream = std::move(e);
                return EncodePiece(*stream, std::move(earlier), mine, endsStream, last, keep);
            }).share();
        pending.push_back(e->latest);
        while (pending.size() > inFlight)
            WriteOldest();
    }

    // Ends the piece at the last frame boundary that has enough silence after it.
    void Cut() {
        const std::uint64_t end = pieceStart + piece.size();
        const std::uint64_t at = (end - silenceAfter) / frameSamples * frameSamples;
        const auto split = static_cast<std::ptrdiff_t>(at - pieceStart);
        std::vector<float> rest(piece.begin() + split, piece.end());
        piece.resize(static_cast<std::size_t>(split));
        Dispatch(std::move(piece), true, false);
        piece = std::move(rest);
        piece.reserve(longestPiece);
        streamStart = at;
        LeaveEncoder();
        if (!StartEncoder()) error = ENOMEM;
    }
};

Mp3Stream::Mp3Stream(std::unique_ptr<State> state) : state_(std::move(state)) {}

Mp3Stream::~Mp3Stream() {
    state_->LeaveEncoder();
    for (auto& p : state_->pending)
        p.wait();
}

std::unique_ptr<Mp3Stream> Mp3Stream::Open(int fd, std::uint32_t rate, int quality,
                                           const std::string& title, Silences silences) {
    auto s = std::make_unique<State>();
    s->fd = fd;
    s->rate = rate;
    s->kbps = Mp3KilobitsFor(rate, quality);
    s->frameSamples = FrameSamples(rate);
    s->silenceBefore = 4 * s->frameSamples;
    s->silenceAfter = 2 * s->frameSamples;
    // Each piece pays for an encoder's start (its tables take as long as seconds of sound at
    // a low rate), so a piece is long in samples whatever the rate; a few at once still fit
    // in a few megabytes.
    s->pieceSamples = std::max<std::size_t>(std::size_t{rate} * 5, PieceSamples);
    s->longestPiece = 2 * s->pieceSamples;
    s->inFlight = std::max(2u, std::thread::hardware_concurrency()) + 1;
    if (silences == Silences::LeftOut) {
        s->silentFrame = SilentFrame(rate, s->kbps);
        if (!s->silentFrame) return nullptr;
    }
    if (!s->StartEncoder()) return nullptr;
    // The tags come from an encoder of their own: title and program at the start (ID3v2),
    // the title again at the end (ID3v1) for older players.
    s->tags = NewLame(rate, s->kbps);
    if (!s->tags) return nullptr;
    lame_global_flags* t = s->tags.get();
    id3tag_init(t);
    id3tag_add_v2(t);
    if (!title.empty()) id3tag_set_title(t, title.c_str());
    id3tag_set_fieldvalue(t, "TENC=QUIVEL Curso");
    if (lame_init_params(t) < 0) return nullptr;
    Bytes head(lame_get_id3v2_tag(t, nullptr, 0));
    lame_get_id3v2_tag(t, head.data(), head.size());
    if (const int why = WriteAll(fd, head.data(), head.size())) {
        errno = why;
        return nullptr;
    }
    s->piece.reserve(s->longestPiece);
    return std::unique_ptr<Mp3Stream>(new Mp3Stream(std::move(s)));
}

int Mp3Stream::Write(const float* samples, std::size_t frames) {
    State& s = *state_;
    const std::size_t needed = s.silenceBefore + s.frameSamples + s.silenceAfter;
    std::size_t from = 0;
    for (std::size_t i = 0; i < frames && !s.error; ++i) {
        s.zeroRun = samples[i] == 0.0f ? s.zeroRun + 1 : 0;
        const std::size_t length = s.piece.size() + (i + 1 - from);
        const bool cut = length >= s.pieceSamples && s.zeroRun >= needed;
        if (!cut && length < s.longestPiece) continue;
        s.piece.insert(s.piece.end(), samples + from, samples + i + 1);
        from = i + 1;
        if (cut) {
            s.Cut();
        } else {
            // No silence long enough: the next piece goes on with the same stream.
            s.Dispatch(std::move(s.piece), false, false);
            s.piece.clear();
            s.piece.reserve(s.longestPiece);
        }
    }
    s.piece.insert(s.piece.end(), samples + from, samples + frames);
    return s.error;
}

std::uint64_t Mp3Stream::FramesLeftOut() const {
    return *state_->framesLeftOut;
}

int Mp3Stream::Finish() {
    State& s = *state_;
    if (!s.error) s.Dispatch(std::move(s.piece), true, true);
    s.piece.clear();
    s.LeaveEncoder();
    while (!s.pending.empty())
        s.WriteOldest();
    if (s.error) return s.error;
    std::array<unsigned char, 128> tail{};
    const std::size_t size = lame_get_id3v1_tag(s.tags.get(), tail.data(), tail.size());
    return WriteAll(s.fd, tail.data(), std::min(size, tail.size()));
}

} // namespace curso
