// A library named like the agent-client library that lacks its last export (zrUserLoggerSend):
// every other name is exported (a .def file made by CMake) and points at this one function.
extern "C" void AgentClientStub() {}
