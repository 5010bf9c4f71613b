// SPDX-License-Identifier: Apache-2.0
// exchange: a complete small host of the DataTransfer_SILC plug-in, built on the host SDK alone. It loads the
// plug-in, offers it a key directory, configures server and channel, subscribes to one kind of chunk, sends one
// chunk it builds with the SDK's XML engine and prints every chunk it receives as a line "chunk XML".
//
// Usage: exchange PLUGIN [--server HOST:PORT] [--channel NAME] [--send TEXT] [--count N] [--timeout S]
//                        [--key-dir DIR]
//
// The chunk, <chunk id="KIND" from="==clientID==">TEXT</chunk>, goes out once the channel is joined. A chunk
// reaches only the instances on the channel at that moment, so the chunk is sent once more, from inside
// ReceiveChunk, in answer to the first chunk that arrives: an instance that joined later gets it then. The host
// stops after N chunks (default: at the timeout, 30 s) and then waits until what it sent has gone out.
// The key directory defaults to ~/.exchange. Exit status: 0 done; 1 the session failed, fewer than N chunks came
// or what it sent did not reach the server; 2 bad command line; 3 the plug-in does not load.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <kestrova/HostExports.h>
#include <kestrova/InterfaceTable.h>
#include <kestrova/Xml.h>

using namespace Kestrova;

namespace {

// The one kind of chunk this example sends and subscribes to.
constexpr KUID kKind = KUID::FromText("{6B535300-0000-4000-8000-0000000000E1}");

// The register that the plug-in hands its transfer object to.
class Register final : public ImplementsInterfaces<Register, KIComponentInfo> {
 public:
  static constexpr InterfaceTable<Register, 1> kInterfaces{
      "exchange register", {{{KIComponentInfo::kId, &CastTo<Register, KIComponentInfo>}}}};

  const char* GetHostName() override { return "exchange"; }
  std::int32_t GetHostVersion() override { return 1; }
  std::uint32_t GetObjectCount() override { return static_cast<std::uint32_t>(objects.size()); }
  KIScheduledObject* GetObjectAt(std::uint32_t i) override { return i < objects.size() ? objects[i] : nullptr; }
  KIScheduledObject* FindObject(const char*) override { return nullptr; }
  bool UnregisterObject(KIScheduledObject*) override { return false; }
  bool RegisterObject(KIScheduledObject* object) override {
    objects.push_back(object);
    return true;
  }

  std::vector<KIScheduledObject*> objects;
};

// Where the plug-in keeps its key pair (KSS-SILC-Keys.pub and .prv) and the keys of the servers it has met.
class KeyDirectory final : public ImplementsInterfaces<KeyDirectory, KIDirectoryProvider> {
 public:
  static constexpr InterfaceTable<KeyDirectory, 1> kInterfaces{
      "exchange key directory", {{{KIDirectoryProvider::kId, &CastTo<KeyDirectory, KIDirectoryProvider>}}}};

  void SetDirectory(const char* path) override { path_ = path; }
  const char* GetDirectory() override { return path_.c_str(); }

 private:
  std::string path_;
};

KeyDirectory keyDirectory;

// Prints every chunk; answers the first with this host's own chunk. The plug-in calls it from inside RunStep,
// on the host's thread, and Send may be called right here.
class Printer final : public ImplementsInterfaces<Printer, KIChunkReceiver> {
 public:
  static constexpr InterfaceTable<Printer, 0> kInterfaces{"exchange printer", {}};

  bool ReceiveChunk(KIXMLNode1* chunk) override {
    std::printf("chunk %s\n", WriteXml(chunk).c_str());
    std::fflush(stdout);
    if (++received == 1 && own != nullptr) transfer->Send(own);
    return true;
  }

  KIDataTransfer1* transfer = nullptr;
  KIXMLNode1* own = nullptr;  // this host's chunk, or null when it sends none
  int received = 0;
};

struct Options {
  const char* plugin = nullptr;
  const char* server = nullptr;
  const char* channel = nullptr;
  const char* send = nullptr;
  int count = -1;
  int timeout = 30;
  std::string keyDirectory;
};

constexpr const char* kUsage =
    "Usage: exchange PLUGIN [--server HOST:PORT] [--channel NAME] [--send TEXT] [--count N] [--timeout S]\n"
    "                       [--key-dir DIR]\n";

bool ParseNumber(const char* text, int least, int& number) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, number);
  return error == std::errc() && stop == end && number >= least;
}

// The options, or false after a message and the usage on standard error.
bool Parse(int argc, char** argv, Options& options) {
  const char* home = std::getenv("HOME");
  options.keyDirectory = std::string(home != nullptr ? home : ".") + "/.exchange";
  std::string error;
  for (int i = 1; i < argc && error.empty(); ++i) {
    const std::string option = argv[i];
    if (option.rfind("--", 0) != 0) {
      options.plugin = argv[i];
      continue;
    }
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (value == nullptr) error = option + " needs a value";
    else if (option == "--server") options.server = value;
    else if (option == "--channel") options.channel = value;
    else if (option == "--send") options.send = value;
    else if (option == "--key-dir") options.keyDirectory = value;
    else if (option == "--count" || option == "--timeout") {
      const int least = option == "--count" ? 1 : 0;
      if (!ParseNumber(value, least, option == "--count" ? options.count : options.timeout))
        error = option + " needs a whole number of at least " + std::to_string(least) + ", not \"" + value + "\"";
    } else {
      error = "unknown option " + option;
    }
  }
  if (error.empty() && options.plugin == nullptr) error = "no plug-in given";
  if (!error.empty()) std::fprintf(stderr, "exchange: %s\n%s", error.c_str(), kUsage);
  return error.empty();
}

// <configuration><server>…</server><channel>…</channel></configuration>, each child only when given.
XmlNodePtr Configuration(const Options& options) {
  XmlNodePtr configuration = NewXmlElement("configuration");
  for (const auto& [name, value] : {std::pair{"server", options.server}, std::pair{"channel", options.channel}}) {
    if (value != nullptr) LinkEndChild(LinkEndChild(configuration.get(), NewXmlElement(name)), NewXmlText(value));
  }
  return configuration;
}

// <chunk id="KIND" from="==clientID==">TEXT</chunk>; receivers see the sender's identity in "from".
XmlNodePtr Chunk(const char* text) {
  XmlNodePtr chunk = NewXmlElement("chunk");
  KIXMLElement1* element = QueryFace<KIXMLElement1>(chunk.get());
  element->SetAttribute("id", ToText(kKind).c_str());
  element->SetAttribute("from", "==clientID==");
  LinkEndChild(chunk.get(), NewXmlText(text));
  return chunk;
}

}  // namespace

// The plug-in finds host services through this export (the host links with -rdynamic): here the key directory.
extern "C" bool GetFactoriesWithInterface(const KUID* id, KIObjectBaseList1* list) {
  if (id == nullptr || list == nullptr || *id != KIDirectoryProvider::kId) return false;
  list->Add(&keyDirectory);
  return true;
}

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) return 2;
  // The private key goes there: only its owner may enter.
  if (mkdir(options.keyDirectory.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "exchange: cannot make the key directory %s: %s\n", options.keyDirectory.c_str(),
                 std::strerror(errno));
    return 2;
  }
  keyDirectory.SetDirectory(options.keyDirectory.c_str());

  void* module = dlopen(options.plugin, RTLD_NOW | RTLD_LOCAL);
  void* symbol = module != nullptr ? dlsym(module, "GetComponentInfo") : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "exchange: cannot load the plug-in %s: %s\n", options.plugin, dlerror());
    return 3;
  }
  Register objects;
  if (!reinterpret_cast<GetComponentInfoFunction>(symbol)(&objects) || objects.objects.empty()) {
    std::fprintf(stderr, "exchange: the plug-in %s registered no object\n", options.plugin);
    return 3;
  }
  KIScheduledObject* object = objects.objects.front();
  auto* transfer = QueryFace<KIDataTransfer1>(object);
  auto* configurable = QueryFace<KIAcceptConfiguration1>(object);
  if (transfer == nullptr || configurable == nullptr) {
    std::fprintf(stderr, "exchange: %s offers no data transfer\n", options.plugin);
    return 3;
  }
  configurable->Configure(Configuration(options).get());
  const XmlNodePtr own = options.send != nullptr ? Chunk(options.send) : nullptr;
  Printer printer;
  printer.transfer = transfer;
  printer.own = own.get();
  transfer->Subscribe(&printer, kKind);

  // Everything happens inside RunStep: connecting, joining, sending and every ReceiveChunk.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout);
  bool joined = false;
  while (std::chrono::steady_clock::now() < deadline && (options.count < 0 || printer.received < options.count)) {
    if (object->RunStep() < 0.0f || !object->IsRunning(0)) break;  // the session failed or ended
    if (!joined && object->GetProgress() == 1.0f) {
      joined = true;
      if (own != nullptr) transfer->Send(own.get());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // After Stop the plug-in still sends what it accepted: RunStep gives 0.0 until all is out (then 1.0), or -1.0
  // when some never reached the server; it gives up on its own within 30 s.
  object->Stop();
  float drained = object->RunStep();
  for (; drained == 0.0f; drained = object->RunStep()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool all = options.count < 0 || printer.received >= options.count;
  return joined && all && drained > 0.0f ? 0 : 1;
}
