// The source of pc_library_pch, the target that makes the libraries' precompiled header
// (cmake/pokerclient.cmake); it has no code of its own.
