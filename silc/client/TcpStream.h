// SPDX-License-Identifier: Apache-2.0
// A non-blocking TCP stream (IPv4 or IPv6) with TCP_NODELAY, owned file descriptor.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::client {

class TcpStream {
 public:
  // Outcome of a read or write that did not fail: bytes moved, 0 when the socket would block.
  enum class Io { Moved, WouldBlock, Closed };

  TcpStream() = default;
  ~TcpStream();
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;

  // Starts connecting; completion shows as writability, then FinishConnect() tells the outcome.
  static Result<TcpStream> StartConnect(const sockaddr* address, socklen_t length);
  Status FinishConnect();

  // Reads into buffer; n is set to the bytes read. Closed means the peer ended the stream.
  Result<Io> Read(std::span<std::uint8_t> buffer, std::size_t& n);
  Result<Io> Write(ByteView data, std::size_t& n);

  // Ends the sending direction after what was written (the peer reads the end of the stream); reading goes on.
  void ShutdownWrite();
  // Bytes written that the peer has not acknowledged yet (an end sent counts as one); 0 when the system cannot
  // tell.
  std::size_t Unacknowledged() const;

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Closes at once, dropping what the system still had to send (the peer sees a reset).
  void Abort();

 private:
  explicit TcpStream(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace silc::client
