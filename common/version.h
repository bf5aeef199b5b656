// Version carried by both programs; the hello reply and the client's check
// use it.
#ifndef TICKBOARD_VERSION_H
#define TICKBOARD_VERSION_H

constexpr unsigned TICKBOARD_VERSION_MAJOR = 0;
constexpr unsigned TICKBOARD_VERSION_MINOR = 1;

#endif
