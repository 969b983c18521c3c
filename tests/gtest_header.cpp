// The precompiled GoogleTest header of the test executables is made with this file's flags; it
// holds no code of its own.
