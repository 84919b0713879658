// Reading a 50 MB text data file (key=value lines and comma lists) with the
// line reader and tokenizer, against splitting the same bytes into lines with
// memchr. Prints the ratio of the two at the end.
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The name carries the process id, so runs in separate processes at once each get their own file;
// main removes it after all runs.
const std::string &DataPath() {
  static const std::string path = "/tmp/velbrook-bench-" + std::to_string(::getpid()) + ".txt";
  return path;
}

// Built once, on the first call, by the lambda: about 50 MB of CRLF lines is written whole through
// CPFileWriter and read back through CPFileReader, so the image holds the bytes the file tools
// return. Later calls return the same string.
const std::string &Image() {
  static std::string image = [] {
    std::string text;
    text.reserve(52u << 20);
    unsigned n = 0;
    // Lines are appended until the text reaches 50 MiB (50u << 20 = 52,428,800 bytes); the last
    // round can pass that, which the 52 MiB reserve covers.
    while (text.size() < (50u << 20)) {
      ++n;
      // Every 500th n adds a section header. Every third n adds a list line, the others a
      // key=value line; n = 3 gives "list_3 = 3, 9, ...". Every 50th n adds a comment line and an
      // empty line.
      if (n % 500 == 0)
        text += "[section_" + std::to_string(n) + "]\r\n";
      if (n % 3 == 0)
        text += "list_" + std::to_string(n) + " = " + std::to_string(n % 97) + ", " +
                std::to_string(n * 3 % 1000) + ", \"quoted, text\", 0.5, -12\r\n";
      else
        text += "key_name_" + std::to_string(n) + " = some value " + std::to_string(n) + "\r\n";
      if (n % 50 == 0)
        text += "// a comment line\r\n\r\n";
    }
    // Through the real file tools: written whole, loaded whole.
    CPFileWriter writer(DataPath(), false);
    writer.Write(text.data(), text.size());
    writer.Save();
    CPFileReader reader(DataPath(), false);
    reader.Load();
    return std::string(reinterpret_cast<const char *>(reader.Data()), reader.Size());
  }();
  return image;
}

// Counts only lines that end in '\n', so bytes after the last newline are not counted. Each memchr
// call scans from just past the previous newline to the end.
std::size_t SplitLines(const char *p, std::size_t size) {
  std::size_t lines = 0;
  const char *end = p + size;
  while (p < end) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl)
      break;
    ++lines;
    p = nl + 1;
  }
  return lines;
}

// One token for each value line, or one for each comma item when the key starts with "list_".
// Lines the reader does not report as value lines are skipped. For list items, `key` is reused as
// the token buffer.
std::size_t Tokenize(const char *data, std::size_t size) {
  CPTextReader reader(data, size);
  std::string line, key, value;
  std::size_t tokens = 0;
  while (reader.ReadLine(line)) {
    if (!reader.IsValueLine())
      continue;
    CPTokenizer pair(line, "=", false);
    pair.NextToken(key);
    pair.NextToken(value);
    // A key shorter than five characters is compared only as far as it goes, so it never matches
    // and counts as one token.
    if (key.compare(0, 5, "list_") == 0) {
      CPTokenizer list(value, ",", true);
      while (list.NextToken(key))
        ++tokens;
    } else {
      ++tokens;
    }
  }
  return tokens;
}

void BaselineMemchrLines(benchmark::State &state) {
  const std::string &image = Image();
  for (auto _ : state)
    benchmark::DoNotOptimize(SplitLines(image.data(), image.size()));
  // Each round counts the whole image, so the reported throughput is image bytes times rounds.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void TextReaderAndTokenizer(benchmark::State &state) {
  const std::string &image = Image();
  for (auto _ : state)
    benchmark::DoNotOptimize(Tokenize(image.data(), image.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The same two, each loading the file first.
void BaselineLoadAndMemchrLines(benchmark::State &state) {
  // Called only so the first call writes the data file that each round then loads.
  Image();
  for (auto _ : state) {
    // A fresh reader each round, so every round's time includes loading the file.
    CPFileReader reader(DataPath(), false);
    reader.Load();
    benchmark::DoNotOptimize(SplitLines(reinterpret_cast<const char *>(reader.Data()), reader.Size()));
  }
}

void LoadAndTextReaderAndTokenizer(benchmark::State &state) {
  Image();
  for (auto _ : state) {
    CPFileReader reader(DataPath(), false);
    reader.Load();
    benchmark::DoNotOptimize(Tokenize(reinterpret_cast<const char *>(reader.Data()), reader.Size()));
  }
}

// MinTime(2.0) makes each benchmark run for at least two seconds. It also appends
// "/min_time:2.000" to the run names, which main has to match.
BENCHMARK(BaselineMemchrLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TextReaderAndTokenizer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BaselineLoadAndMemchrLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadAndTextReaderAndTokenizer)->Unit(benchmark::kMillisecond)->MinTime(2.0);


} // namespace

int main(int argc, char **argv) {
  int status = RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &reporter) {
    // PrintRatio looks runs up by their full names, so the MinTime suffix is added here.
    const std::string t = "/min_time:2.000";
    std::printf("\nratios of CPU time (target: at most 4x the memchr line split):\n");
    reporter.PrintRatio("TextReaderAndTokenizer" + t, "BaselineMemchrLines" + t, "image in memory");
    reporter.PrintRatio("LoadAndTextReaderAndTokenizer" + t, "BaselineLoadAndMemchrLines" + t,
                        "file loaded first");
  });
  // Runs after all benchmarks and the ratios. The status from the runner is returned as is.
  std::remove(DataPath().c_str());
  return status;
}
