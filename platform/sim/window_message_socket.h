#pragma once
// This process's socket for the messages posted to its windows
// (window_messages_sim.cpp), bound once per sandbox; -1 when it can not be
// bound.
namespace platform::sim {

int WindowMessageSocket();

}  // namespace platform::sim
