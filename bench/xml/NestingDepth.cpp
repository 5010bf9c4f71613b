// SPDX-License-Identifier: Apache-2.0
// How deeply nested a text the XML engine survives reading, copying, writing and deleting on a thread with a
// small stack. Each trial runs in a child process, since the engine dies by overflowing the stack; a binary search
// finds the deepest nesting that still works. Usage: xml_nesting_depth [stack KiB...] (default 64 256).
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tinyxml.h>

namespace {

struct Trial {
  int depth;
  bool copyAndWrite;
};

void* Run(void* argument) {
  const Trial& trial = *static_cast<const Trial*>(argument);
  std::string text;
  for (int i = 0; i < trial.depth; ++i) text += "<n a='1'>";
  for (int i = 0; i < trial.depth; ++i) text += "</n>";
  auto* doc = new TiXmlDocument;
  std::istringstream in(text);
  in >> *doc;
  if (trial.copyAndWrite) {
    delete static_cast<TiXmlNode*>(doc)->Clone();
    std::ostringstream out;
    out << *doc;
  }
  delete doc;
  return nullptr;
}

bool Survives(Trial trial, std::size_t stackBytes) {
  const pid_t child = fork();
  if (child == 0) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, Run, &trial) != 0) _exit(2);
    pthread_join(thread, nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int DeepestSurvived(bool copyAndWrite, std::size_t stackBytes) {
  int low = 1;
  int high = 1 << 16;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (Survives({middle, copyAndWrite}, stackBytes)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace

int main(int argc, char** argv) {
  const char* defaults[] = {"64", "256"};
  const int count = argc > 1 ? argc - 1 : 2;
  for (int i = 0; i < count; ++i) {
    const long kib = std::strtol(argc > 1 ? argv[i + 1] : defaults[i], nullptr, 10);
    const auto bytes = static_cast<std::size_t>(kib) * 1024;
    std::printf("stack %4ld KiB: read and delete survive depth %d; read, copy, write and delete depth %d\n", kib,
                DeepestSurvived(false, bytes), DeepestSurvived(true, bytes));
  }
  return 0;
}
