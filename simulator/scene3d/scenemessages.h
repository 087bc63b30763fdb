#pragma once
// The 3D scene's messages, errors and warnings go to the message log once a
// model is bound to its simulator. The scene library is opened on its first
// call (the library links it lazily): the channels are pointed at the log
// when it opens, or at once if it is open already.

void RouteSceneMessagesToLog();
