/*
 * Forwards static calls to the single instance, whose engine behaviour starts and stops the tasks.
 */
#include "client/base/TaskRunner.h"

namespace Brennic {

engine::TaskHandle TaskRunner::AddTask(engine::Task task) { return Instance()->StartTask(std::move(task)); }

// The base class is named outright because this static method hides the inherited one; a plain
// call would come back here.
void TaskRunner::StopAllTasks() { Instance()->engine::Behaviour::StopAllTasks(); }

}  // namespace Brennic
