#pragma once

// How hard the streams of a PDF written in this thread are deflated. Qt's PDF writer deflates every
// page, font and image stream at zlib's default level, with no setting to ask for another; a page of
// screenplay text is some 30 KB of near-identical text operators, and deflating them at the default
// level took more of an export's time than drawing them. While a `FastStreams` lives, streams begun
// in its thread are deflated at level 3: the same bytes once inflated (so the same pages), in well
// under half the time, in a file some 15 % larger. Elsewhere, and in every other thread, deflating is zlib's own.
//
// It works by defining zlib's `deflateInit_` (what the `deflateInit` macro calls) in the program, which the
// dynamic linker prefers to the library's for every caller; it does what zlib's does, at the level the
// caller asks for unless a FastStreams lives in the calling thread. A build that links Qt's own copy
// of zlib calls no such symbol and keeps the default level.
namespace PdfStreamDeflate {

class FastStreams {
public:
    FastStreams();
    ~FastStreams();
    FastStreams(const FastStreams&) = delete;
    FastStreams& operator=(const FastStreams&) = delete;

    // Whether streams begun in this thread now are deflated at the fast level.
    static bool active();

private:
    bool m_outer;
};

} // namespace PdfStreamDeflate
