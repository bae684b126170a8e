// Source of the targets that build the shared precompiled headers (see
// cmake/Precompiled.cmake); the headers are all they compile.
