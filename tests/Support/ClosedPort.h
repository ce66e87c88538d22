#pragma once

// A loopback port on which nothing listens: bound once, then released. Throws
// std::runtime_error when no socket can be bound.
int FindClosedPort();
