#pragma once

class nMetaFile;
class nMetaTag;

// The root of a scene file: its <Scene> tag, else its <Scene2d> tag. When it holds neither, null
// after one "[!]" line naming the file and what could not be done with it ("instantiate").
nMetaTag* FindSceneFileRoot(const nMetaFile& document, const char* path, const char* action);
