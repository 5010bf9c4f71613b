// SPDX-License-Identifier: Apache-2.0
// kss-host: the reference host of the transfer plug-in.
#include <cstdio>
#include <iostream>

#include "cmdline/CommandLine.h"
#include "host/ChunkFiles.h"
#include "host/ComponentRegister.h"
#include "host/HostServices.h"
#include "host/KeyDirectory.h"
#include "host/MainJob.h"
#include "host/PluginModule.h"
#include "host/SecretFile.h"

namespace {

using namespace Kestrova::host;

std::optional<std::string> KeyDirectoryPath(const Options& options) {
  return options.keyDirectory ? options.keyDirectory : DefaultKeyDirectory();
}

int Run(const Options& options) {
  auto loadedChunks = LoadChunks(options.sendFiles, std::cin);
  if (const auto* error = std::get_if<ChunkFileError>(&loadedChunks)) {
    std::fprintf(stderr, "kss-host: %s\n", error->message.c_str());
    return kExitUsage;
  }
  const auto& chunks = std::get<std::vector<Kestrova::XmlNodePtr>>(loadedChunks);
  const auto path = KeyDirectoryPath(options);
  if (!path) {
    std::fprintf(stderr, "kss-host: no key directory: HOME is not set; give one with --key-dir\n");
    return kExitKeyDirectory;
  }
  if (const auto error = PreparePrivateDirectory(*path)) {
    std::fprintf(stderr, "kss-host: %s\n", error->c_str());
    return kExitKeyDirectory;
  }
  ConfigurationSecrets secrets;
  const struct {
    const std::optional<std::string>& file;
    std::optional<std::string>& secret;
    const char* what;
  } secretFiles[] = {{options.channelSecretFile, secrets.channelSecret, "channel secret"},
                     {options.serverPassphraseFile, secrets.serverPassphrase, "server passphrase"}};
  for (const auto& [file, secret, what] : secretFiles) {
    if (!file) continue;
    auto read = ReadSecretFile(*file, what);
    if (const auto* error = std::get_if<SecretFileError>(&read)) {
      std::fprintf(stderr, "kss-host: %s\n", error->message.c_str());
      return kExitUsage;
    }
    secret = std::move(std::get<std::string>(read));
  }
  KeyDirectory keys(*path);
  OfferKeyDirectory(&keys);

  auto loaded = PluginModule::Load(options.module);
  if (auto* error = std::get_if<PluginModule::LoadError>(&loaded)) {
    std::fprintf(stderr, "kss-host: %s\n", error->message.c_str());
    OfferKeyDirectory(nullptr);
    return kExitModule;
  }
  ComponentRegister components;
  std::get<PluginModule>(loaded).getComponentInfo()(&components);
  const ExitCode code = RunMainJob(options, chunks, components, stdout, std::move(secrets));
  OfferKeyDirectory(nullptr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines show as they happen, also when the output is a file or pipe
  const auto parsed = ParseOptions(argc, argv);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fputs(kss::cmdline::UsageErrorLine("kss-host", error->message).c_str(), stderr);
    return kExitUsage;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kExitDone;
  }
  return Run(options);
}
