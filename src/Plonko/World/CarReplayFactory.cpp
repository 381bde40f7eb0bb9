#include "Plonko/World/CarReplayFactory.h"
