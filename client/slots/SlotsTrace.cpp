/*
 * Passes a trace line on, testing sink first because calling an empty std::function throws.
 */
#include "client/slots/SlotsTrace.h"

#include "engine/core/Log.h"

void SlotsTrace::Write(const std::string& line) {
  if (sink)
    sink(line);
  else
    engine::Log::Info(line);
}
