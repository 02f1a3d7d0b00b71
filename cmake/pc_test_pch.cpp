// The source of pc_test_pch, the target that makes the test programs' precompiled header
// (cmake/pokerclient.cmake); it has no code of its own.
