#!/usr/bin/env python3
"""Ratings of the skill levels from the games of scripts/levels-match.sh.

    python3 scripts/levels-fit.py GAMES.pgn [MORE.pgn ...]

Prints every pairing's score, then each player's rating: a maximum-likelihood fit of the logistic Elo
model over all the games at once (a draw counts as half a win and half a loss), with Stockfish at each
UCI_Elo held at that rating (players named Stockfish-SF<rating>). Without Stockfish in the games the
strongest level is held at 0. The margins are 95% intervals from the fit's covariance (the inverse of
the information matrix); a level's margin includes those of every match in its chain.
"""
import math
import re
import sys
from collections import defaultdict

RESULTS = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}


def read_games(paths):
    games = []
    for path in paths:
        white = black = None
        with open(path, encoding="utf-8", errors="replace") as pgn:
            for line in pgn:
                tag = re.match(r'\[(\w+) "(.*)"\]', line)
                if not tag:
                    continue
                key, value = tag.groups()
                if key == "White":
                    white = value
                elif key == "Black":
                    black = value
                elif key == "Result" and value in RESULTS and white and black:
                    games.append((white, black, RESULTS[value]))
                    white = black = None
    return games


def anchor_rating(name):
    found = re.fullmatch(r"Stockfish-SF(\d+)", name)
    return float(found.group(1)) if found else None


def order_key(name):
    number = re.search(r"(\d+)$", name)
    return (name.startswith("Stockfish"), int(number.group(1)) if number else 0, name)


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting: matrix x = vector."""
    n = len(vector)
    rows = [list(matrix[i]) + [vector[i]] for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(rows[r][col]))
        rows[col], rows[pivot] = rows[pivot], rows[col]
        if abs(rows[col][col]) < 1e-12:
            raise ValueError("the games do not connect every player")
        for r in range(n):
            if r != col:
                factor = rows[r][col] / rows[col][col]
                rows[r] = [a - factor * b for a, b in zip(rows[r], rows[col])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def inverse(matrix):
    n = len(matrix)
    columns = [solve(matrix, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[columns[j][i] for j in range(n)] for i in range(n)]


def fit(games):
    players = sorted({p for g in games for p in g[:2]}, key=order_key)
    fixed = {p: anchor_rating(p) for p in players if anchor_rating(p) is not None}
    if not fixed:
        fixed = {max((p for p in players), key=order_key): 0.0}
    free = [p for p in players if p not in fixed]
    index = {p: i for i, p in enumerate(free)}
    rating = dict(fixed)
    for p in free:
        rating[p] = 0.0
    scale = math.log(10) / 400
    # Pairings: games and points of the first player (in sorted order).
    pairs = defaultdict(lambda: [0, 0.0])
    for white, black, score in games:
        a, b = sorted((white, black), key=order_key)
        pairs[(a, b)][0] += 1
        pairs[(a, b)][1] += score if a == white else 1 - score
    information = None
    for _ in range(100):
        gradient = [0.0] * len(free)
        information = [[0.0] * len(free) for _ in free]
        for (a, b), (n, points) in pairs.items():
            expected = 1 / (1 + math.exp(-scale * (rating[a] - rating[b])))
            g = scale * (points - n * expected)
            h = scale * scale * n * expected * (1 - expected)
            for p, sign in ((a, 1), (b, -1)):
                if p in index:
                    gradient[index[p]] += sign * g
            for p in (a, b):
                for q in (a, b):
                    if p in index and q in index:
                        information[index[p]][index[q]] += h if p == q else -h
        # Damped: a player who won or lost every game would run off to infinity.
        step = solve([[information[i][j] + (1e-9 if i == j else 0) for j in range(len(free))] for i in range(len(free))], gradient)
        biggest = max((abs(s) for s in step), default=0)
        if biggest > 400:
            step = [s * 400 / biggest for s in step]
        for p in free:
            rating[p] += step[index[p]]
        if biggest < 1e-6:
            break
    covariance = inverse(information) if free else []
    margin = {p: 1.96 * math.sqrt(max(covariance[index[p]][index[p]], 0)) for p in free}
    return players, pairs, rating, margin


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    games = read_games(sys.argv[1:])
    players, pairs, rating, margin = fit(games)
    print("pairing                              games  score     percent")
    for (a, b), (n, points) in sorted(pairs.items(), key=lambda item: (order_key(item[0][1]), order_key(item[0][0]))):
        print(f"{b:>16} - {a:<16} {n:6}  {n - points:6.1f}  {100 * (n - points) / n:8.1f}%")
    print()
    print("player               rating   95% margin")
    for p in players:
        spread = f"+/- {margin[p]:.0f}" if p in margin else "(held)"
        print(f"{p:<20} {rating[p]:7.0f}   {spread}")


if __name__ == "__main__":
    main()
