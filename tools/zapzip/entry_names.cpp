#include "entry_names.h"

#include <cctype>
#include <vector>

#include "zip_failure.h"

namespace voltrell::zapzip {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(std::string_view name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

EntryPath entryPath(std::string_view name) {
  if (name.empty()) throw ZipFailure("an entry has no name");
  if (isSeparator(name.front()) || hasDrive(name)) {
    throw ZipFailure("entry " + quoted(name) + " has an absolute name");
  }
  std::vector<std::string_view> steps;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view step = name.substr(start, end - start);
    if (step == "..") {
      if (steps.empty()) throw ZipFailure("entry " + quoted(name) + " climbs out of the folder");
      steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  if (steps.empty()) throw ZipFailure("entry " + quoted(name) + " names no file");
  EntryPath result;
  for (const std::string_view step : steps) {
    if (!result.path.empty()) result.path += '/';
    result.path += step;
  }
  result.directory = isSeparator(name.back());
  return result;
}

std::string comparablePath(std::string_view path) {
  std::string folded(path);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace voltrell::zapzip
