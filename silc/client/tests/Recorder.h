// SPDX-License-Identifier: Apache-2.0
// Callbacks that record what the client library reports, for the tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "silc/client/Client.h"

namespace silc::client::testing {

struct Recorder {
  struct Message {
    std::string nick;
    std::uint16_t flags;
    std::string text;
    ChannelEntry* channel;
    SignatureStatus signature = SignatureStatus::Unsigned;
    Bytes fingerprint;  // of the signer, when verified
  };
  struct Note {
    std::uint16_t type;
    std::string text;
    std::string nick;
  };
  struct Reply {
    bool success;
    std::uint8_t command, status;
    ChannelEntry* channel;
  };

  std::vector<std::string> says;
  std::vector<ConnectionStatus> connected;
  std::vector<std::pair<std::uint8_t, std::string>> disconnected;
  std::vector<std::pair<FailureKind, std::uint32_t>> failures;
  std::vector<Message> messages;
  std::vector<Message> privateMessages;
  std::vector<Note> notes;
  // Channel messages, private messages and notifications together, in the order they were reported:
  // "message TEXT", "private TEXT", "note TYPE NICK".
  std::vector<std::string> reported;
  std::vector<Reply> replies;
  std::vector<Bytes> verifiedKeys;
  bool acceptKey = true;
  bool answerVerifyLater = false;
  bool closeOnFailure = false;  // close the connection inside the connected callback when it failed
  AuthMethod authMethod = AuthMethod::None;  // what the authentication question is answered with
  std::vector<AuthMethod> requestedMethods;  // what the server asked for, as each question told
  std::string authData;
  std::string passphrase;  // the answer when a passphrase is asked for
  int passphraseQuestions = 0;
  // The authentication and passphrase questions are answered when the test calls pendingAnswer, not in their
  // callbacks.
  bool answerQuestionsLater = false;
  std::function<void()> pendingAnswer;
  VerifyCompletion laterCompletion = nullptr;
  void* laterContext = nullptr;
  Connection* lastConnection = nullptr;
  std::function<void()> onMessage;  // runs inside the channel message callback
  std::function<void()> onReply;    // runs inside the command reply callback
};

// The fifteen callbacks, recording into the Recorder that is the client's application context.
const ClientOperations& RecordingOperations();

}  // namespace silc::client::testing
