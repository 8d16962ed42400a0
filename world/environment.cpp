/*
 * Defines the hub; constinit rejects any initialiser that would need run-time code.
 */
#include "world/environment.h"

constinit Environment g_Environment;
