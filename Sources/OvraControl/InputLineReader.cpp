/*
 * Cuts the bytes of a descriptor into lines. next() looks for a line feed in buffer_ and calls
 * fill() when there is none, so bytes read past one line stay in buffer_ for the next call. The
 * end of input or a read error sets atEnd_ for good; what is left in the buffer then comes out
 * first, and after it `end`.
 */
#include "OvraControl/InputLineReader.hpp"

#include <unistd.h>

#include <cerrno>

namespace ovra {

bool InputLineReader::fill() {
    if (atEnd_) return false;
    char chunk[65536];
    for (;;) {
        const ssize_t length = ::read(fd_, chunk, sizeof chunk);
        if (length > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(length));
            return true;
        }
        // A signal that interrupts the read is not the end of input, so the read is tried again.
        if (length < 0 && errno == EINTR) continue;
        atEnd_ = true;
        return false;
    }
}

InputLineReader::Result InputLineReader::next() {
    std::size_t searched = 0;
    for (;;) {
        const auto end = buffer_.find('\n', searched);
        if (end != std::string::npos) {
            std::size_t length = end;
            if (length > 0 && buffer_[length - 1] == '\r') --length;
            Result result;
            if (length > limit_) {
                result = {Kind::tooLong, buffer_.substr(0, limit_)};
            } else {
                result = {Kind::line, buffer_.substr(0, length)};
            }
            buffer_.erase(0, end + 1);
            return result;
        }
        // The bytes searched so far hold no line feed, so the next find starts at the new ones;
        // starting at 0 would rescan a long line after every read.
        searched = buffer_.size();
        // One byte more than the limit may still be the "\r" of "\r\n".
        if (buffer_.size() > limit_ + 1) {
            Result result{Kind::tooLong, buffer_.substr(0, limit_)};
            buffer_.clear();
            // Skip the rest of the line as it comes, keeping nothing of it.
            for (;;) {
                if (!fill()) return result;
                const auto lineEnd = buffer_.find('\n');
                if (lineEnd != std::string::npos) {
                    buffer_.erase(0, lineEnd + 1);
                    return result;
                }
                buffer_.clear();
            }
        }
        if (!fill()) {
            if (buffer_.empty()) return {Kind::end, {}};
            std::string last = std::move(buffer_);
            buffer_.clear();
            if (last.size() > limit_) return {Kind::tooLong, last.substr(0, limit_)};
            return {Kind::line, std::move(last)};
        }
    }
}

}  // namespace ovra
