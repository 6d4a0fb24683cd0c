/*
 * Keeps two copies of the program from running on one handle file. takeHandleFile builds the path,
 * take opens and locks the file, and the guard it returns owns the open handle, so the caller must
 * keep the guard as long as the lock is needed.
 */
#include "shell/instance_guard.h"

#include "common/run_state.h"
#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/services/messages.h"

namespace voltrell::shell {

std::unique_ptr<InstanceGuard> InstanceGuard::take(const QString& path) {
  engine::FileSystem& files = engine::FileSystem::real();
  const std::filesystem::path file = path.toStdString();
  std::unique_ptr<engine::File> handle;
  try {
    handle = files.open(file, engine::OpenFlags::CreateNew);
  } catch (const engine::EngineError& error) {
    // Only an existing file leads to the plain open; other errors go on to the caller.
    if (error.number() != static_cast<int>(engine::ErrorNumber::FileExists)) throw;
    handle = files.open(file, engine::OpenFlags::ReadWrite);
  }
  // Length 0: the whole file, however long it grows.
  if (!handle->tryLock(0, 0, engine::LockType::Exclusive)) return nullptr;
  // Emptied only once the lock is held, so a file held by another copy stays untouched.
  handle->truncate(0);
  return std::unique_ptr<InstanceGuard>(new InstanceGuard(std::move(handle)));
}

QString handleFilePath(const common::RunState& state) {
  // No separator is added, so whereami must end with one: "/app/" and "Demo" give "/app/Demo.HDL".
  return state.whereami + state.systemname + QStringLiteral(".HDL");
}

std::unique_ptr<InstanceGuard> takeHandleFile(const common::RunState& state) {
  auto guard = InstanceGuard::take(handleFilePath(state));
  if (guard == nullptr) {
    forms::showMessage(QStringLiteral("Unable to Access ") + state.systemname + state.crlf +
                           QStringLiteral("It is Probably Already Loaded") + state.crlf +
                           state.crlf + QStringLiteral("Look on Your Taskbar"),
                       QStringLiteral("Error"), forms::MessageIcon::Exclamation,
                       forms::MessageButtons::Ok);
    forms::requestEnd();
  }
  return guard;
}

}  // namespace voltrell::shell
