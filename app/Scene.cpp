#include "app/Scene.h"

void DrawScene()
{
}
