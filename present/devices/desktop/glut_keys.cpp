// FreeGLUT's special key codes as present/glut_keys.h names them, checked here
// against FreeGLUT's own headers: the key rules are built and tested without them.

#include <GL/freeglut.h>

#include "present/glut_keys.h"

namespace qm {

static_assert(glutKeyF1 == GLUT_KEY_F1 && glutKeyF4 == GLUT_KEY_F4 && glutKeyF12 == GLUT_KEY_F12);
static_assert(GLUT_KEY_F12 - GLUT_KEY_F1 == 11, "F1 to F12 follow one another");
static_assert(glutKeyLeft == GLUT_KEY_LEFT && glutKeyUp == GLUT_KEY_UP && glutKeyRight == GLUT_KEY_RIGHT &&
              glutKeyDown == GLUT_KEY_DOWN);
static_assert(glutKeyPageUp == GLUT_KEY_PAGE_UP && glutKeyPageDown == GLUT_KEY_PAGE_DOWN &&
              glutKeyHome == GLUT_KEY_HOME && glutKeyEnd == GLUT_KEY_END);
static_assert(glutKeyInsert == GLUT_KEY_INSERT && glutKeyDelete == GLUT_KEY_DELETE);

}  // namespace qm
