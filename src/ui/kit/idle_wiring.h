#pragma once
// Feeds the catalogue's idle gate from the remote-input state and the count
// of open video screens.

class IdleGate;

void wireIdleGate(IdleGate &gate);
