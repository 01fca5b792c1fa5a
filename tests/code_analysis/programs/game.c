/* A small game loop, compiled for the console's processor as a game's code is: the variables a
   code hacker looks for, reached the ways the compiler reaches them. */

struct Player {
  short hitPoints;
  short magicPoints;
  int score;
  unsigned char level;
};

/* Small variables: through gp. */
int lives = 3;
short stage;
unsigned char flags;

/* Larger ones: through lui and an offset. */
struct Player player;
int enemyHealth[16];
int frameCount;
/* Past 801F8000: their addresses' low halves are negative, so the lui carries one. */
int bossTimer __attribute__((section(".upper")));
int bossPhases[4] __attribute__((section(".upper")));

void hit(void) { lives = lives - 1; }

__attribute__((noinline)) void damage(short amount) {
  player.hitPoints = (short)(player.hitPoints - amount);
  if (player.hitPoints <= 0) hit();
}

__attribute__((noinline)) void score(int points) {
  player.score += points;
  player.level = (unsigned char)(player.score >> 10);
}

__attribute__((noinline)) void hurtEnemy(int index, int amount) {
  enemyHealth[index] -= amount;
}

__attribute__((noinline)) void setBossPhase(int phase, int value) {
  bossPhases[phase] = value;
}

__attribute__((noinline)) void resetStage(void) {
  stage = 1;
  flags = 0;
  enemyHealth[3] = 100;
  bossTimer = 600;
  player.magicPoints = 50;
}

int main(void) {
  resetStage();
  for (;;) {
    ++frameCount;
    if (flags & 1) damage(4);
    hurtEnemy(frameCount & 15, 2);
    score(10);
    if (--bossTimer == 0) {
      stage = (short)(stage + 1);
      setBossPhase(stage & 3, frameCount);
    }
    if (lives == 0) resetStage();
  }
}
