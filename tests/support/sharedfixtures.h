#pragma once

// The big real files (Jet databases, .fr3 templates) come from the shared
// fixtures folder beside the checkout, which a developer's machine may lack.

#include <QTest>

/// Leaves the test function when a shared real file is absent: skipped in a
/// developer's build, failed in a build configured with ZEDIREZOV_REQUIRE_FIXTURES
/// (CI), where a missing folder must not pass as a green run.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define FIXTURE_ABSENT(reason) QFAIL("the shared fixtures are required: " reason)
#else
#define FIXTURE_ABSENT(reason) QSKIP(reason)
#endif
