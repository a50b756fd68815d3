// scenes.h -- the five scenes of the show, one handler each, run once per frame.
#pragma once

void DrawFadeOverlay();        // the black full-screen quad at opacity fadeLevel
void SceneSnowfall();          // scene 1
void SceneSnowFadeOut();       // scene 2
void SceneBottle();            // scene 3
void SceneCork();              // scene 4
void SceneFireworks();         // scene 18
void RunScene();               // the handler of SceneId; no other value runs one
