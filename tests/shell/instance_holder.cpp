// Test helper: takes the single-instance guard on the path given, prints "held" or
// "refused", and when it holds the guard keeps it until its standard input closes.
#include <QString>
#include <cstdio>
#include <iostream>
#include <string>

#include "shell/instance_guard.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto guard = voltrell::shell::InstanceGuard::take(QString::fromLocal8Bit(argv[1]));
  std::cout << (guard ? "held" : "refused") << std::endl;
  if (!guard) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
