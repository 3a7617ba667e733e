#pragma once

namespace zedirezov::dicom {

/// DCMTK's process-wide set-up: its log quiet, its JPEG decoders registered,
/// TCP_NODELAY on for its associations. Called once by each program that uses this
/// library (and each test, in initTestCase or main), before its threads start;
/// a second call does nothing.
void initialise();

/// Throws Failure when DICOM objects cannot be made or sent in this process:
/// initialise() was not called, or DCMTK's data dictionary cannot be loaded
/// (the message names the files looked for). Called before the first object.
void checkReady();

} // namespace zedirezov::dicom
