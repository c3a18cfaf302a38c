#pragma once

struct Game;

// A sign or a person of event entry k speaks (caption "看板" for signs, "会話" otherwise).
void SpeakEvent(Game& g, int k);
// In ending mode every person but a sign speaks a closing text; entries outside 1..4 speak
// that of entry 4.
void SpeakEnding(Game& g, int k);
