#include "platform/console_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/utf8_sequence.h"

namespace reqlog::platform {
namespace {

// Decodes `bytes` from `from` on while a sequence begins before `stop`; returns where the
// next sequence begins, or `bytes.size()` past the end. An incomplete sequence stops it early.
std::size_t decodeRange(std::string_view bytes, std::size_t from, std::size_t stop,
                        std::u16string& out, bool& incomplete) {
    std::size_t i = from;
    while (i < stop) {
        Utf8Sequence s = readUtf8Sequence(bytes.substr(i), false);
        if (s.kind == Utf8Sequence::incomplete) {
            incomplete = true;
            return i;
        }
        if (s.kind == Utf8Sequence::complete) {
            appendUtf16(out, s.code);
            i += s.length;
        } else {
            out += u'\uFFFD';
            ++i;
        }
    }
    return i;
}

}  // namespace

void ConsoleDecoder::decode(std::string_view bytes, std::u16string& out) {
    std::size_t next = 0;  // where decoding goes on in `bytes`
    if (heldCount_ > 0) {
        // The held bytes and the first bytes of this write, enough to finish any sequence.
        char joint[6];
        std::size_t taken = std::min<std::size_t>(3, bytes.size());
        std::memcpy(joint, held_, heldCount_);
        // An empty view may carry no pointer at all, which memcpy must not see even for 0 bytes.
        if (taken > 0) std::memcpy(joint + heldCount_, bytes.data(), taken);
        std::string_view j(joint, heldCount_ + taken);
        bool incomplete = false;
        std::size_t end = decodeRange(j, 0, heldCount_, out, incomplete);
        if (incomplete) {
            // Only when this whole write is in the joint: hold all that is left of it.
            heldCount_ = j.size() - end;
            std::memmove(held_, j.data() + end, heldCount_);
            return;
        }
        next = end - heldCount_;
        heldCount_ = 0;
    }
    bool incomplete = false;
    std::size_t end = decodeRange(bytes, next, bytes.size(), out, incomplete);
    if (incomplete) {
        heldCount_ = bytes.size() - end;
        std::memcpy(held_, bytes.data() + end, heldCount_);
    }
}

std::size_t consolePieceLength(std::u16string_view units, std::size_t limit) {
    if (units.size() <= limit) return units.size();
    char16_t last = units[limit - 1];
    bool high = last >= 0xD800 && last <= 0xDBFF;
    char16_t after = units[limit];
    bool low = after >= 0xDC00 && after <= 0xDFFF;
    return high && low ? limit - 1 : limit;
}

}  // namespace reqlog::platform
