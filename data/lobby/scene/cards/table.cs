//NxA

Root
{
	Scene
	{
		Object = "GameScene"
		{
			Point Light = "CardsLamp"
			{
				Position = 0.000000 -7.000000 0.000000
				Diffuse = 1.000000 1.000000 1.000000
				Brightness = 16.000000
				Range = 20.000000
				Power = 1.000000
			}

			Directional Light = "CardsFill"
			{
				Diffuse = 0.600000 0.600000 0.600000
				Brightness = 1.000000
			}

			Model Instance = "deck"
			{
				Model = "scene/cards/card"
				Position = -3.300000 0.000000 2.200000
				Scale = 0.350000
			}
		}

		Debug Camera = "GameCamera"
		{
			Position = 0.000000 -8.000000 0.000000
			Range = 0.500000 100.000000 90.000000
		}
	}
}
