#pragma once

// A loopback port on which nothing listens: bound once, then released.
int FindClosedPort();
