// The scene object on which app-wide resumable tasks run, so they outlive scene changes and can
// be stopped together.
#pragma once
#include "client/base/SingletonComponent.h"
#include "engine/core/Task.h"

namespace Brennic {

class TaskRunner final : public SingletonComponent<TaskRunner> {
 public:
  static constexpr const char* kTypeName = "Brennic.TaskRunner";
  std::string TypeName() const override { return "TaskRunner"; }
  bool WantsUpdate() const override { return false; }

  // Starts the task on the runner's object (made on first use) and returns its handle.
  static engine::TaskHandle AddTask(engine::Task task);
  // Stops every task running on the runner's object; tasks on other objects go on.
  static void StopAllTasks();
};

}  // namespace Brennic
