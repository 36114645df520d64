#!/usr/bin/env python3
"""Writes vendas.csv, the sample sales table of the analysis window: a header
row, then one row per sale (year, region, product, seller, amount). Seeded, so
the same file comes out every time; sums stay far inside 32 bits."""
import random
import sys

ROWS = 5000
SEED = 1999

REGIONS = ["Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"]
PRODUCTS = ["Geladeira", "Fogão", "Televisão", "Notebook", "Celular",
            "Máquina de lavar", "Micro-ondas", "Ventilador"]
SELLERS = ["Ana Souza", "Bruno Lima", "Carla Dias", "Diego Alves", "Elisa Rocha",
           "Fábio Costa", "Gabriela Reis", "Hugo Martins", "Isabel Nunes",
           "João Pereira", "Lúcia Ramos", "Marcos Teixeira"]
YEARS = [2019, 2020, 2021, 2022, 2023, 2024]
# Rough price band of each product, so that amounts look like sales.
PRICE = {"Geladeira": 2500, "Fogão": 900, "Televisão": 2200, "Notebook": 3500,
         "Celular": 1800, "Máquina de lavar": 2000, "Micro-ondas": 600,
         "Ventilador": 200}


def main(path):
    rng = random.Random(SEED)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("Ano,Região,Produto,Vendedor,Vendas\n")
        for _ in range(ROWS):
            product = rng.choice(PRODUCTS)
            amount = PRICE[product] * rng.randint(1, 4) // 2 + rng.randint(0, 99)
            out.write("%d,%s,%s,%s,%d\n" % (rng.choice(YEARS), rng.choice(REGIONS), product,
                                            rng.choice(SELLERS), amount))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "vendas.csv")
