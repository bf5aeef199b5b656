// What both programs must agree on to talk: the default port and the size of
// a command datagram.
#ifndef TICKBOARD_WIRE_H
#define TICKBOARD_WIRE_H

#include <cstdint>

constexpr uint16_t DEFAULT_PORT = 32500;
// Largest command datagram, and the size of every packet either side builds.
constexpr int DATAGRAM_SIZE = 128;

#endif
