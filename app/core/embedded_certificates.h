#pragma once

// Public CA certificates trusted on every TLS connection in addition to the system's roots.
extern const char *const embeddedCaCertificatesPem;
