#!/usr/bin/env python3
"""A small stand-alone model of the court, used to work out golden traces.

Reads a key script ("DT CODE CODE ..." per tick) on standard input and prints
the trace line the replay tool should print after each tick. It covers the
ball, the players, the serve, the freeze, the hit lock and hit-word expiry;
anything it does not model (the computer player, the net, background keys)
stops it with an error rather than guessing.

Every number carries a flag telling whether it came only from + - * / on
exact inputs. Those are written plainly and must match to the last bit; a
number that went through sqrt, atan2, sin or cos is written with a leading
'~' and is compared within a relative tolerance.
"""
import math
import sys

GRAVITY = 1800.0
RUN_SPEED = 850.0
JUMP_SPEED = 750.0
PLAYER_RADIUS = 60.0
NET_LEFT, NET_RIGHT, NET_TOP = 496.0, 528.0, 60.0
ESCAPE = 59
MOVEMENT_ORDER = (82, 83, 84, 1, 4, 23)
LEFT_KEYS = (1, 4, 23)
RIGHT_KEYS = (82, 83, 84)


class Num:
    """A double and whether it is exact (free of transcendental rounding)."""

    def __init__(self, value, exact=True):
        self.v = float(value)
        self.exact = exact

    @staticmethod
    def of(other):
        return other if isinstance(other, Num) else Num(other)

    def _op(self, other, fn):
        other = Num.of(other)
        return Num(fn(self.v, other.v), self.exact and other.exact)

    def __add__(self, o): return self._op(o, lambda a, b: a + b)
    def __radd__(self, o): return Num.of(o) + self
    def __sub__(self, o): return self._op(o, lambda a, b: a - b)
    def __rsub__(self, o): return Num.of(o) - self
    def __mul__(self, o): return self._op(o, lambda a, b: a * b)
    def __rmul__(self, o): return Num.of(o) * self
    def __truediv__(self, o): return self._op(o, lambda a, b: a / b)
    def __neg__(self): return Num(-self.v, self.exact)
    def __lt__(self, o): return self.v < Num.of(o).v
    def __le__(self, o): return self.v <= Num.of(o).v
    def __gt__(self, o): return self.v > Num.of(o).v
    def __ge__(self, o): return self.v >= Num.of(o).v

    def text(self):
        return ("" if self.exact else "~") + "%.17g" % self.v


def inexact(value):
    return Num(value, False)


def sqrt(n): return inexact(math.sqrt(n.v))
def atan2(y, x): return inexact(math.atan2(y.v, x.v))
def sin(n): return inexact(math.sin(n.v))
def cos(n): return inexact(math.cos(n.v))


class Ball:
    def __init__(self, radius):
        self.x, self.y = Num(256), Num(300)
        self.vx = self.vy = Num(0)
        self.nx = self.ny = self.nvx = self.nvy = Num(0)
        self.angle = self.nangle = self.spin = Num(0)
        self.lock = False
        self.age = Num(0)
        self.r = Num(radius)

    def predict(self, dt):
        if self.lock:
            self.age = self.age + dt
        self.nvy = self.vy - GRAVITY * dt
        self.nx = self.x + self.vx * dt
        self.ny = self.y + self.vy * dt
        self.nangle = self.angle + self.spin
        self.nvx = self.vx
        if self.nx - self.r < 0:
            self.nvx = -self.nvx
            self.nx = self.r + 0.1
        if self.nx + self.r > 1024:
            self.nvx = -self.nvx
            self.nx = 1024 - self.r - 0.1

    def deflect(self, cx, cy, hvx, hvy, clearance):
        if self.lock:
            return False
        self.lock = True
        self.age = Num(0)
        run = 0.6 * hvx
        speed = 1.3 * (sqrt(run * run + hvy * hvy) + 100)
        if speed < 500:
            speed = Num(500)
        a = atan2(self.y - cy, self.x - cx)
        self.nvx = speed * cos(a)
        self.nvy = speed * sin(a)
        d = self.r + 5 + clearance
        self.nx = cx + d * cos(a)
        self.ny = cy + d * sin(a)
        self.spin = 100 * sin(atan2(self.vy - hvy, self.vx - hvx) + inexact(math.pi / 2))
        if self.nx < self.r:
            self.nx = self.r
        if self.nx + self.r > 1024:
            self.nx = 1024 - self.r
        return True

    def commit(self):
        if self.age > 0.1:
            self.lock = False
            self.age = Num(0)
        self.x, self.y, self.vx, self.vy = self.nx, self.ny, self.nvx, self.nvy
        self.angle = self.nangle
        if self.y <= 0:
            return "left" if self.x + self.r < 496 else "right"
        return None


class Player:
    def __init__(self, x, keys):
        self.score = 0
        self.x, self.y, self.vx, self.vy = Num(x), Num(0), Num(0), Num(0)
        self.nx, self.ny, self.nvx, self.nvy = Num(x), Num(0), Num(0), Num(0)
        self.keys = keys

    def predict(self, key_list, dt):
        r = PLAYER_RADIUS
        self.nvx = Num(0)
        self.nvy = self.vy - GRAVITY * dt
        left, right, jump = self.keys
        for code in key_list:
            if code == left:
                self.nvx = Num(-RUN_SPEED)
            elif code == right:
                self.nvx = Num(RUN_SPEED)
            elif code == jump and self.y <= 1.0:
                self.nvy = Num(JUMP_SPEED)
        self.nx = self.x + self.vx * dt
        self.ny = self.y + self.vy * dt
        if self.ny < 0:
            self.ny = Num(0)
        if self.nx >= 496 - r and self.x <= 528 - r:
            self.nx = Num(496 - r)
        if self.nx <= 528 + r and self.x >= 496 + r:
            self.nx = Num(528 + r)
        if self.nx + r > 1024:
            self.nx = Num(1024 - r)
        if self.nx - r < 0:
            self.nx = Num(r)

    def commit(self):
        self.x, self.y, self.vx, self.vy = self.nx, self.ny, self.nvx, self.nvy


class Court:
    def __init__(self, ball_radius):
        self.pause = Num(-1.0)
        self.ai_delay = Num(-1.0)
        self.ball = Ball(ball_radius)
        self.players = [Player(256, LEFT_KEYS), Player(768, RIGHT_KEYS)]
        self.words = []  # the remaining life of each live word
        self.fade_rate = 15360
        self.left_computer = False
        self.right_computer = False

    def touches(self, p):
        b = self.ball
        if not (b.y + b.r >= p.y):
            return False
        dx, dy, reach = p.x - b.x, p.y - b.y, PLAYER_RADIUS + b.r
        return dx * dx + dy * dy <= reach * reach

    def step(self, key_list, dt):
        if self.pause > 0:
            self.pause = self.pause - dt
            return
        if self.ai_delay < 0:
            if self.left_computer or self.right_computer:
                sys.exit("model: the computer player is not modelled")
        else:
            self.ai_delay = self.ai_delay - dt
        b = self.ball
        b.predict(dt)
        for p in self.players:
            p.predict(list(key_list), dt)
        aged = [life - dt for life in self.words]
        self.words = [life for life in aged if not life < -5 * 0.3]
        for p in self.players:
            if not self.touches(p):
                continue
            lift = p.vy if p.vy > 0 else Num(0)
            if b.deflect(p.x, p.y, p.vx, lift, Num(60)):
                self.words.append(Num(0.3))
                self.ai_delay = Num(0.1)
        b_ = self.ball
        if (b_.x + b_.r > NET_LEFT and b_.x - b_.r < NET_RIGHT
                and b_.y - b_.r < NET_TOP):
            sys.exit("model: a net contact is not modelled")
        landing = b.commit()
        for p in self.players:
            p.commit()
        if landing is None:
            return
        scorer = self.players[0] if landing == "right" else self.players[1]
        column = Num(256 if landing == "right" else 768)
        scorer.score += 1
        b.x = b.nx = column
        b.y = b.ny = Num(300)
        b.vx = b.vy = b.nvx = b.nvy = Num(0)
        self.players[0].x = self.players[0].nx = Num(256)
        self.players[1].x = self.players[1].nx = Num(768)
        self.pause = Num(0.25)

    def tick(self, held, dt):
        """Runs one tick; returns False when Escape ends the run."""
        if ESCAPE in held:
            return False
        key_list = [code for code in MOVEMENT_ORDER if code in held]
        if held & {29, 28, 31, 30}:
            sys.exit("model: the background and fade keys are not modelled")
        if 36 in held and self.pause < 0:
            self.left_computer = not self.left_computer
            self.pause = Num(0.25)
        if 27 in held and self.pause < 0:
            self.right_computer = not self.right_computer
            self.pause = Num(0.25)
        self.step(key_list, dt)
        return True

    def trace(self, tick):
        b = self.ball
        fields = [str(tick), self.pause.text(), self.ai_delay.text(),
                  b.x.text(), b.y.text(), b.vx.text(), b.vy.text(),
                  b.angle.text(), b.spin.text(), str(int(b.lock)), b.age.text()]
        for p in self.players:
            fields += [p.x.text(), p.y.text(), p.vx.text(), p.vy.text(), str(p.score)]
        fields += [str(len(self.words)), str(self.fade_rate),
                   str(int(self.left_computer)), str(int(self.right_computer))]
        return " ".join(fields)


def main():
    radius = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    court = Court(radius)
    tick = 0
    for line in sys.stdin:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        dt_text, *codes = line.split()
        held = {int(c) for c in codes}
        if not court.tick(held, Num(float(dt_text))):
            break
        tick += 1
        print(court.trace(tick))


if __name__ == "__main__":
    main()
