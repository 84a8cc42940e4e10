/*
 * Encodes requests and answer frames with 4-byte big-endian lengths. RequestReader rebuilds a
 * request from pieces: it waits for the JSON length, then for the JSON and the data length
 * together, then for exactly the data. An oversize length or any extra byte makes the request
 * Malformed.
 */
#include "linux/session/CommandProtocol.h"

namespace Quillbox::CommandProtocol {

void appendUint32(std::string& out, std::uint32_t value) {
    // Most significant byte first: 258 gives the bytes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

std::uint32_t readUint32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Each byte goes through unsigned char so that a byte above 0x7f does not sign-extend into
        // the high bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::string encodeRequest(std::string_view json, std::string_view data) {
    std::string out;
    out.reserve(8 + json.size() + data.size());
    appendUint32(out, static_cast<std::uint32_t>(json.size()));
    out += json;
    appendUint32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    return out;
}

std::string encodeFrame(char kind, std::string_view payload) {
    std::string out;
    out.reserve(kHeaderBytes + payload.size());
    out += kind;
    appendUint32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    return out;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
    if (state_ != State::Incomplete) {
        // Nothing may follow a request.
        if (!bytes.empty()) {
            state_ = State::Malformed;
        }
        return state_;
    }
    buffer_ += bytes;
    if (!jsonDone_) {
        if (!jsonLength_) {
            if (buffer_.size() < 4) {
                return state_;
            }
            jsonLength_ = readUint32(buffer_.data());
            if (*jsonLength_ > kMaximumRequestBytes) {
                return state_ = State::Malformed;
            }
        }
        // The JSON and the data's 4-byte length must both be present before either is taken, so
        // the data limit is checked before any data is kept.
        if (buffer_.size() < 4 + *jsonLength_ + 4) {
            return state_;
        }
        json_ = buffer_.substr(4, *jsonLength_);
        const std::uint32_t dataLength = readUint32(buffer_.data() + 4 + *jsonLength_);
        if (dataLength > kMaximumDataBytes) {
            return state_ = State::Malformed;
        }
        buffer_.erase(0, 4 + *jsonLength_ + 4);
        jsonDone_ = true;
        // From here jsonLength_ holds the data's length. With a data length of 0 and an empty
        // buffer, the request is Complete at once.
        jsonLength_ = dataLength;
    }
    if (buffer_.size() > *jsonLength_) {
        return state_ = State::Malformed;
    }
    if (buffer_.size() == *jsonLength_) {
        // A moved-from string has an unspecified value, and clear() gives the buffer a known empty
        // state.
        data_ = std::move(buffer_);
        buffer_.clear();
        state_ = State::Complete;
    }
    return state_;
}

}  // namespace Quillbox::CommandProtocol
