// CommandProtocol: how the command line and the running instance talk over the instance's local
// socket ("quillbox.socket" in the runtime folder, beside the instance lock).
//
// The client sends one request: a 4-byte big-endian length and that many bytes of a JSON object
// (the parsed command), then a 4-byte length and that many bytes of data (standard input, for the
// commands that read it; usually none). The instance answers with frames, each one byte of kind,
// a 4-byte big-endian length and the payload: kOutput (bytes for standard output), kError (bytes
// for standard error), and last kExit (one byte, the exit status). A connection carries one
// request; the instance closes it after the exit frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quillbox::CommandProtocol {

inline constexpr char kSocketName[] = "quillbox.socket";
inline constexpr char kOutput = 'o';
inline constexpr char kError = 'e';
inline constexpr char kExit = 'x';
// A request's JSON is small; its data is at most what a clipboard type may hold.
inline constexpr std::size_t kMaximumRequestBytes = 1 << 20;
inline constexpr std::size_t kMaximumDataBytes = std::size_t{256} << 20;
inline constexpr std::size_t kHeaderBytes = 5;

std::string encodeRequest(std::string_view json, std::string_view data);
std::string encodeFrame(char kind, std::string_view payload);
void appendUint32(std::string& out, std::uint32_t value);
std::uint32_t readUint32(const char* bytes);

// Collects a request from the bytes that arrive, in any pieces.
class RequestReader {
  public:
    enum class State { Incomplete, Complete, Malformed };
    // Takes the bytes; answers the state after them.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    const std::string& json() const { return json_; }
    const std::string& data() const { return data_; }

  private:
    std::string buffer_;
    std::string json_;
    std::string data_;
    std::optional<std::uint32_t> jsonLength_;
    bool jsonDone_ = false;
    State state_ = State::Incomplete;
};

}  // namespace Quillbox::CommandProtocol
