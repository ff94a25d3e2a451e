#pragma once

// Event loops (the push server's listener runs one) and queued calls onto the
// main thread want a QCoreApplication; gtest_main creates none. Call from the
// main thread, e.g. in SetUpTestSuite; the instance lives until exit.
void EnsureCoreApplication();
